/*
 * Runs the Listen window. Start checks that the chosen input still exists, opens a SoundStream
 * whose sink feeds a LiveListener once one is made, and starts a 50 ms timer. Each Poll takes the
 * decoded lines and spectrum rows, passes the text to appendText and redraws the readout and
 * status in ShowReading. Stop, an input's end and a stall that ShowReading detects all lead to
 * Finish. Finish closes the stream before it stops the listener, then polls once more so the last
 * lines are kept. IsListening means stream_ is set, and listener_ is always set while it is.
 */
#include "window/ListenPanel.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "decoding/audio/AudioInput.h"
#include "decoding/audio/LiveListener.h"
#include "files/Configuration.h"
#include "window/SpectrumStrip.h"

namespace kirav {
namespace {

// 50 ms gives twenty polls a second.
constexpr int kPollMs = 50;
// After 2 s without a new sample the status says so, while listening goes on; the stall that ends
// listening is options_.stalledSeconds.
constexpr qint64 kNothingArrivesMs = 2000;
// A click this close to a signal heard picks it: a few of the waterfall's 20 Hz columns.
constexpr double kPickReachHz = 60;
// A signal heard and the tone frames came from are the same within this: the tracker follows
// a drift a few Hz behind, the decoder's tone is where it last retuned.
constexpr double kSameSignalHz = 30;

}  // namespace

ListenPanel::ListenPanel(ListenPanelOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window), options_(std::move(options)) {
  setObjectName(QStringLiteral("ListenPanel"));
  setWindowTitle(QStringLiteral("Listen"));
  // An unset variable leaves traceFile_ empty, and Poll then writes no trace.
  traceFile_ = qEnvironmentVariable("KIRAV_LISTEN_TRACE");

  inputs_ = new QComboBox(this);
  inputs_->setObjectName(QStringLiteral("ListenInput"));
  inputs_->setMinimumContentsLength(28);
  inputs_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  start_ = new QPushButton(QStringLiteral("Start"), this);
  start_->setObjectName(QStringLiteral("ListenStart"));
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  stop_->setObjectName(QStringLiteral("ListenStop"));
  level_ = new QProgressBar(this);
  level_->setObjectName(QStringLiteral("ListenLevel"));
  // ShowReading clamps the level into this range.
  level_->setRange(-60, 0);
  level_->setValue(-60);
  level_->setFormat(QStringLiteral("%v dB"));
  spectrum_ = new SpectrumStrip(audio::LiveListener::kSpectrumTopHz, this);
  spectrum_->setObjectName(QStringLiteral("ListenSpectrum"));
  spectrum_->setFixedHeight(60);
  spectrum_->setToolTip(
      QStringLiteral("The receiver's audio, 0 to %1 Hz; the red line marks the tone decoded and "
                     "a flag each signal heard (red: the one the frames came from). Click a "
                     "signal to decode it.")
          .arg(audio::LiveListener::kSpectrumTopHz));
  spectrum_->setCursor(Qt::PointingHandCursor);
  spectrum_->OnPick([this](double hz) { TrySignalAt(hz); });
  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("ListenReadout"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("ListenStatus"));
  status_->setWordWrap(true);
  // What went wrong can be copied into a report, with the mouse or from the keyboard (Tab).
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Strong focus lets Tab reach the label, so its text can be selected from the keyboard.
  status_->setFocusPolicy(Qt::StrongFocus);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Input"), this));
  top->addWidget(inputs_, 1);
  top->addWidget(start_);
  top->addWidget(stop_);
  auto* meter = new QHBoxLayout;
  meter->addWidget(new QLabel(QStringLiteral("Level"), this));
  meter->addWidget(level_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(meter);
  layout->addWidget(spectrum_);
  layout->addWidget(readout_);
  layout->addWidget(status_);
  resize(460, sizeHint().height());

  connect(start_, &QPushButton::clicked, this, &ListenPanel::Start);
  connect(stop_, &QPushButton::clicked, this, &ListenPanel::Stop);
  pollTimer_.setInterval(kPollMs);
  connect(&pollTimer_, &QTimer::timeout, this, &ListenPanel::Poll);
  // With no listener this shows dashes and -60 dB and returns before the status is touched.
  ShowReading();
  RefreshInputs();
}

ListenPanel::~ListenPanel() {
  // Closing the window: the input and the decoder end; nothing more goes anywhere.
  stream_.reset();
  listener_.reset();
}

void ListenPanel::RefreshInputs() {
  // While listening the list stays as it was when the stream was opened.
  if (IsListening()) return;
  // The input shown stays; else the one remembered, else the system's default.
  const QString shown = inputs_->currentData().toString();
  const RememberedInput read = LoadRememberedInput(options_.settingsFile.toStdString());
  const QString remembered = QString::fromStdString(read.id);
  const QString settingsNote = read.problem.empty()
                                   ? QString()
                                   : QStringLiteral("%1 not read: %2")
                                         .arg(QDir::toNativeSeparators(options_.settingsFile),
                                              QString::fromStdString(read.problem));
  devices_ = options_.inputs->Devices();
  inputs_->clear();
  // Rank 3 is the input shown, 2 the remembered one, 1 the default. With a strict > the first
  // device of the highest rank wins. Example: shown id gone, default A at 0, remembered B at 2: A
  // takes rank 1, B raises it to 2, so chosen is 2.
  int chosen = -1, rank = 0;
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    const SoundDevice& d = devices_[i];
    inputs_->addItem(d.name, d.id);
    const int r = d.id == shown ? 3 : d.id == remembered ? 2 : d.isDefault ? 1 : 0;
    if (r > rank) {
      rank = r;
      chosen = static_cast<int>(i);
    }
  }
  const bool any = !devices_.empty();
  inputs_->setEnabled(any);
  // Start stays open without inputs: a sound server that is on its way back is found by it.
  start_->setEnabled(true);
  stop_->setEnabled(false);
  if (!any) {
    SetStatus(
        QStringLiteral("No sound input found; Start looks again. %1").arg(settingsNote).trimmed());
    return;
  }
  // If no device ranked, chosen stays -1 and the first item is taken.
  inputs_->setCurrentIndex(std::max(chosen, 0));
  start_->setDefault(true);
  start_->setFocus();
  SetStatus(settingsNote);
}

void ListenPanel::Start() {
  if (IsListening()) return;
  if (inputs_->currentIndex() < 0) {
    // An empty list is listed again, so an input that has come back can be started with one click.
    RefreshInputs();
    if (inputs_->currentIndex() < 0) return;
  }
  const QString id = inputs_->currentData().toString();
  const QString name = inputs_->currentText();
  // The inputs may have changed since they were listed (a sound server restarted).
  RefreshInputs();
  if (inputs_->currentData().toString() != id) {
    SetStatus(
        devices_.empty()
            ? QStringLiteral("%1 is no longer there, and no sound input is found; Start "
                             "looks again.")
                  .arg(name)
            : QStringLiteral("%1 is no longer there; the inputs are listed again.").arg(name));
    return;
  }
  // Saved before opening; a failure is reported only in the listening status.
  const std::string notRemembered =
      SaveRememberedInput(options_.settingsFile.toStdString(), id.toStdString());

  // The listener is made once the rate is known; until then nothing is delivered to it.
  auto listener = std::make_shared<std::atomic<audio::LiveListener*>>(nullptr);
  SoundSink sink;
  sink.samples = [listener](const float* samples, std::size_t count) {
    if (audio::LiveListener* l = listener->load(std::memory_order_acquire)) l->Feed(samples, count);
  };
  sink.ended = [this](const QString& reason) { InputEnded(reason); };
  QString error;
  std::unique_ptr<SoundStream> stream = options_.inputs->Open(id, sink, error);
  if (!stream) {
    SetStatus(QStringLiteral("Cannot listen to %1: %2.").arg(name, error));
    return;
  }
  const double rate = stream->SampleRate();
  // Written as a negation, so a NaN rate also fails, since every comparison with NaN is false.
  if (!(rate >= audio::kLowestSampleRate && rate <= audio::kHighestSampleRate)) {
    SetStatus(QStringLiteral(
                  "Cannot listen to %1: it delivers %2 Hz; the decoder takes 8000 to 192000 Hz.")
                  .arg(name)
                  .arg(rate));
    return;
  }
  listener_ = std::make_unique<audio::LiveListener>(rate, options_.bufferSeconds);
  stream_ = std::move(stream);
  // The input's thread feeds the listener from its next delivery on; the stream is closed
  // before the listener goes.
  listener->store(listener_.get(), std::memory_order_release);
  listeningTo_ = name;
  listeningText_ = QStringLiteral("Listening to %1 (%2).").arg(name, stream_->Format());
  notRememberedText_.clear();
  if (!notRemembered.empty()) {
    notRememberedText_ = QStringLiteral("The input chosen is not remembered: %1: %2")
                             .arg(QDir::toNativeSeparators(options_.settingsFile),
                                  QString::fromStdString(notRemembered));
  }
  // Zero arrived and a fresh timer start the stall detection over for this input.
  lastArrived_ = 0;
  sinceSamples_.start();
  ShowReading();
  inputs_->setEnabled(false);
  start_->setEnabled(false);
  stop_->setEnabled(true);
  stop_->setFocus();
  pollTimer_.start();
}

void ListenPanel::Stop() {
  if (!IsListening()) return;
  Finish();
  SetStatus(QStringLiteral("Stopped listening to %1.").arg(listeningTo_));
}

void ListenPanel::InputEnded(const QString& reason) {
  if (!IsListening()) return;
  Finish();
  SetStatus(
      QStringLiteral("%1: %2. Decoding stopped; the text so far stays.").arg(listeningTo_, reason));
}

// Closes the input, has the listener decide what it heard, and appends that.
void ListenPanel::Finish() {
  // The timer stops first, so no timed Poll runs while the input closes.
  pollTimer_.stop();
  // Closing the stream first means nothing more is fed while the listener decides what it heard.
  stream_.reset();
  listener_->Stop();
  // This Poll still has listener_ and collects the lines that Stop decided.
  Poll();
  listener_.reset();
  triedHz_ = 0;
  // The tried signal and the flags belong to this run and are cleared.
  spectrum_->SetSignals({});
  inputs_->setEnabled(true);
  start_->setEnabled(true);
  stop_->setEnabled(false);
  start_->setFocus();
}

void ListenPanel::Poll() {
  if (!listener_) return;
  std::string text;
  const std::vector<audio::DecodedLine> lines = listener_->TakeLines();
  for (const audio::DecodedLine& line : lines) text += audio::LineText(line);
  // All lines taken in this poll go out in one call.
  if (!text.empty() && options_.appendText) options_.appendText(text);
  if (!lines.empty() && !traceFile_.isEmpty()) {
    const audio::LiveReading reading = listener_->Reading();
    for (const audio::DecodedLine& line : lines)
      if (line.frame) Trace(line, static_cast<double>(reading.arrived) / reading.sampleRate);
  }
  spectrum_->AddRows(listener_->TakeSpectrumRows());
  ShowReading();
}

void ListenPanel::TrySignalAt(double hz) {
  if (!listener_) return;
  double target = hz;
  // Only signals closer than 60 Hz are picked. Example: a click at 1000 Hz with signals at 950 and
  // 1030 Hz picks 950 (50 Hz away), then 1030 (30 Hz away). With none that close, the clicked
  // frequency itself is tried.
  double nearest = kPickReachHz;
  for (const audio::HeardSignal& signal : listener_->Reading().heardSignals) {
    if (std::abs(signal.hz - hz) < nearest) {
      nearest = std::abs(signal.hz - hz);
      target = signal.hz;
    }
  }
  listener_->TryTone(target);
  // Kept until ShowReading sees frames from within 30 Hz of it.
  triedHz_ = target;
  ShowReading();
}

audio::LiveReading ListenPanel::Reading() const {
  return listener_ ? listener_->Reading() : audio::LiveReading{};
}

void ListenPanel::ShowReading() {
  const audio::LiveReading r = Reading();
  // Rounded, then clamped to the bar: -73.4 dB gives -73, shown as -60.
  level_->setValue(std::clamp(static_cast<int>(std::lround(r.levelDb)), -60, 0));
  spectrum_->SetMark(r.toneHz);
  std::vector<SpectrumStrip::Signal> flags;
  for (const audio::HeardSignal& heard : r.heardSignals) {
    // A flag is marked as the frames' signal when the frame tone is within 30 Hz of it; a zero
    // frame tone marks none.
    const bool frames = r.frameToneHz > 0 && std::abs(heard.hz - r.frameToneHz) < kSameSignalHz;
    flags.push_back({heard.hz, heard.steady, frames});
  }
  spectrum_->SetSignals(std::move(flags));
  // Frames from the signal tried: it needs no more saying.
  if (triedHz_ > 0 && r.frameToneHz > 0 && std::abs(r.frameToneHz - triedHz_) < kSameSignalHz)
    triedHz_ = 0;
  const QString none = QStringLiteral("–");
  readout_->setText(
      QStringLiteral("Tone %1   Speed %2   S/N %3")
          .arg(r.toneHz > 0 ? QStringLiteral("%1 Hz").arg(std::lround(r.toneHz)) : none,
               r.wpm > 0 ? QStringLiteral("%1 WPM").arg(r.wpm, 0, 'f', 1) : none,
               r.snrDb ? QStringLiteral("%1 dB").arg(*r.snrDb, 0, 'f', 1) : none));
  // When not listening, only the readout is refreshed and the status stays as it was.
  if (!listener_) return;
  QString status = listeningText_;
  // Any new sample restarts the timer. The stall test comes before the 2 s notice, so it ends
  // listening even when stalledSeconds is below 2.
  if (r.arrived != lastArrived_) {
    lastArrived_ = r.arrived;
    sinceSamples_.restart();
  } else if (static_cast<double>(sinceSamples_.elapsed()) > options_.stalledSeconds * 1000) {
    // InputEnded re-enters here through Finish's Poll. stream_ is already gone by then, so the
    // inner call returns at its IsListening test.
    InputEnded(QStringLiteral("nothing has arrived for %1 s (the input or the sound server "
                              "stopped)")
                   .arg(options_.stalledSeconds));
    return;
  } else if (sinceSamples_.elapsed() > kNothingArrivesMs) {
    status = QStringLiteral("Nothing arrives from %1.").arg(listeningTo_);
  }
  // Samples heard at -100 dB or less count as silence, and this replaces the status built so far.
  if (r.heard > 0 && r.levelDb <= -100) status = QStringLiteral("%1 is silent.").arg(listeningTo_);
  if (r.dropped > 0) {
    // Dropped samples in seconds: for example 24000 at 48000 Hz reads 0.5 s.
    status += QStringLiteral(" The decoder fell behind: %1 s of audio lost.")
                  .arg(static_cast<double>(r.dropped) / r.sampleRate, 0, 'f', 1);
  }
  if (triedHz_ > 0)
    status += QStringLiteral(" Trying the signal at %1 Hz.").arg(std::lround(triedHz_));
  if (!notRememberedText_.isEmpty()) status += QLatin1Char(' ') + notRememberedText_;
  SetStatus(status);
}

void ListenPanel::SetStatus(const QString& text) {
  // Only a changed text is set, so the twenty-per-second refresh leaves an unchanged label alone.
  if (status_->text() != text) status_->setText(text);
}

void ListenPanel::Trace(const audio::DecodedLine& line, double arrivedSeconds) {
  // Opened and closed for each line; if it cannot be opened, the line is not traced.
  QFile file(traceFile_);
  if (!file.open(QIODevice::Append | QIODevice::Text)) return;
  const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
  // Four fields: wall-clock seconds, audio arrived, where the frame starts, then the line's text.
  file.write(QByteArray::number(now, 'f', 3) + ' ' + QByteArray::number(arrivedSeconds, 'f', 3) +
             ' ' + QByteArray::number(line.seconds, 'f', 3) + ' ' +
             QByteArray::fromStdString(line.text) + '\n');
}

}  // namespace kirav
