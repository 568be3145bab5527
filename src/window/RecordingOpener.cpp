/*
 * Decodes a chosen audio or IQ recording into beacon text. The public entry points ask the dialogs
 * for a path, open the file and pass a Decoding closure to DecodeWithProgress. That function runs
 * the closure on a QThread while a nested event loop keeps the window-modal progress dialog alive,
 * collects the decoded lines, and on success turns them into the box text and a summary. The Open
 * variants then replace the box's whole text in one edit block. Failures are reported through the
 * dialogs' error box, while a cancel returns nothing and says nothing.
 */
#include "window/RecordingOpener.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTextCursor>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "decoding/audio/AudioInput.h"
#include "window/FileActions.h"
#include "window/IqRecording.h"

namespace kirav {
namespace {

// The progress bar counts in thousandths of the recording.
constexpr int kProgressSteps = 1000;
// Shown only when the decoding takes longer than a moment.
constexpr int kProgressDelayMs = 400;

// Runs the whole decoding, handing each line to the sink and the share done to `progress`
// (which stops it by returning false); false on failure, with the reason (none: stopped).
using Decoding =
    std::function<bool(const audio::BeaconAudioDecoder::LineSink& sink, std::string& error,
                       const std::function<bool(double)>& progress)>;

// The message reads "path: reason", with the reason converted from the decoder's std::string.
void ShowFileError(QWidget* parent, const FileDialogs& dialogs, const QString& title,
                   const QString& path, const std::string& error) {
  dialogs.showError(parent, title, path + QStringLiteral(": ") + QString::fromStdString(error));
}

// "band.wav: 2 beacon frames decoded", or that none was found.
QString Summary(const QString& kind, const QString& path,
                const std::vector<audio::DecodedLine>& lines) {
  // Only lines whose frame flag is set are counted; other lines add text but not frames.
  const auto frames = std::count_if(lines.begin(), lines.end(),
                                    [](const audio::DecodedLine& line) { return line.frame; });
  const QString name = QFileInfo(path).fileName();
  if (frames == 0) return QStringLiteral("%1 %2: no beacon frame found").arg(kind, name);
  // For example, two frame lines in band.wav give "Recording band.wav: 2 beacon frames decoded";
  // the plural suffix is empty only for exactly one frame.
  return QStringLiteral("%1 %2: %3 beacon frame%4 decoded")
      .arg(kind, name)
      .arg(frames)
      .arg(frames == 1 ? QString() : QStringLiteral("s"));
}

// The decoding on a thread of its own behind a progress dialog whose Cancel stops it.
std::optional<RecoveredText> DecodeWithProgress(QWidget* parent, const FileDialogs& dialogs,
                                                const QString& title, const QString& kind,
                                                const QString& path, const Decoding& decode,
                                                const std::function<bool(double)>& keepGoing) {
  // The bar runs from 0 to kProgressSteps, so a share of 0.5 shows as step 500.
  QProgressDialog progress(QStringLiteral("Decoding the recording..."), QStringLiteral("Cancel"), 0,
                           kProgressSteps, parent);
  progress.setWindowTitle(title);
  progress.setWindowModality(Qt::WindowModal);
  // Qt shows the dialog only once the work looks likely to last longer than this delay, so short
  // decodes never flash it.
  progress.setMinimumDuration(kProgressDelayMs);
  // This flag is atomic because the canceled slot sets it on the GUI thread while the progress
  // callback reads it on the worker thread.
  std::atomic<bool> cancel{false};
  QObject::connect(&progress, &QProgressDialog::canceled, [&cancel] { cancel = true; });

  std::vector<audio::DecodedLine> lines;
  std::string error;
  bool ok = false;
  int shown = 0;  // on the decoding thread: the last step handed to the progress bar
  // The thread captures these locals by reference, so it must finish before the function returns;
  // the event loop and wait below make sure of that.
  std::unique_ptr<QThread> worker(QThread::create([&] {
    ok = decode([&](const audio::DecodedLine& line) { lines.push_back(line); }, error,
                [&](double share) {
                  // The share is truncated, so 0.4997 gives step 499. An update is queued only
                  // when the step changes, which caps the queued calls at about one per step.
                  const int step = static_cast<int>(share * kProgressSteps);
                  if (step != shown) {
                    shown = step;
                    // Queued to the progress bar's thread; dropped should the dialog be gone.
                    QMetaObject::invokeMethod(
                        &progress, [&progress, step] { progress.setValue(step); },
                        Qt::QueuedConnection);
                  }
                  // Decoding continues only while Cancel has not been pressed and keepGoing, when
                  // given, also agrees.
                  return !cancel && (!keepGoing || keepGoing(share));
                });
  }));
  // The nested loop keeps the GUI responsive to queued progress updates and to Cancel until the
  // worker's finished signal quits it.
  QEventLoop waiting;
  QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit);
  worker->start();
  waiting.exec();
  // Waiting ensures the thread function has returned before ok, error and lines are read here.
  worker->wait();
  progress.reset();
  // Per the Decoding contract, a stop returns false with an empty error, so a cancel shows no
  // message.
  if (!ok) {
    // Cancelled (nothing to tell), or the file failed part way.
    if (!error.empty()) ShowFileError(parent, dialogs, title, path, error);
    return std::nullopt;
  }
  return RecoveredText{QString::fromStdString(audio::LinesText(lines)), Summary(kind, path, lines)};
}

// With nothing recovered, the box keeps its current text.
void ReplaceBoxText(QPlainTextEdit* text, const std::optional<RecoveredText>& recovered) {
  if (!recovered) return;
  QTextCursor cursor(text->document());
  // The edit block makes the select-and-replace a single undo step.
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(recovered->text);
  cursor.endEditBlock();
}

}  // namespace

std::optional<RecoveredText> DecodeRecording(QWidget* parent, const FileDialogs& dialogs,
                                             const std::function<bool(double)>& keepGoing) {
  const QString path = dialogs.openRecordingPath(parent);
  // An empty path means the file dialog was dismissed.
  if (path.isEmpty()) return std::nullopt;
  const QString title = QStringLiteral("Open recording");
  std::string error;
  std::unique_ptr<audio::AudioInput> input =
      audio::OpenAudioFile(FileSystemPath(path).string(), error);
  if (!input) {
    ShowFileError(parent, dialogs, title, path, error);
    return std::nullopt;
  }
  // The closure holds input by reference; DecodeWithProgress only returns after the thread ends,
  // so input outlives its use.
  return DecodeWithProgress(
      parent, dialogs, title, QStringLiteral("Recording"), path,
      [&](const audio::BeaconAudioDecoder::LineSink& sink, std::string& failure,
          const std::function<bool(double)>& progress) {
        return audio::DecodeAudioPassband(*input, {}, sink, failure, progress);
      },
      keepGoing);
}

std::optional<RecoveredText> DecodeIqRecording(QWidget* parent, const FileDialogs& dialogs,
                                               const std::function<bool(double)>& keepGoing) {
  const QString path = dialogs.openIqRecordingPath(parent);
  if (path.isEmpty()) return std::nullopt;
  const QString title = QStringLiteral("Open IQ recording");
  IqRecording recording =
      OpenIqRecordingFile(FileSystemPath(path), [&] { return dialogs.iqSampleRate(parent, path); });
  // The operator backed out, for example when asked for a sample rate, so no error is shown.
  if (recording.cancelled) return std::nullopt;
  if (!recording.input) {
    ShowFileError(parent, dialogs, title, path, recording.error);
    return std::nullopt;
  }

  // Counts the pairs read, for the share done.
  class Counted : public audio::IqInput {
   public:
    explicit Counted(audio::IqInput& input) : input_(input) {}
    double SampleRate() const override { return input_.SampleRate(); }
    long Read(std::complex<float>* samples, std::size_t count) override {
      const long got = input_.Read(samples, count);
      // Zero or negative results, such as end of file or an error, leave the tally unchanged.
      if (got > 0) read_ += got;
      return got;
    }
    std::string Error() const override { return input_.Error(); }
    std::int64_t read() const { return read_; }

   private:
    audio::IqInput& input_;
    std::int64_t read_ = 0;
  } counted(*recording.input);
  const std::int64_t pairs = recording.pairs;
  return DecodeWithProgress(
      parent, dialogs, title, QStringLiteral("IQ recording"), path,
      [&](const audio::BeaconAudioDecoder::LineSink& sink, std::string& failure,
          const std::function<bool(double)>& progress) {
        // The share is pairs read over recording.pairs. For example, 250000 of 1000000 gives 0.25.
        // It is clamped to 1 in case more pairs are read than were counted, and with an unknown
        // count of 0 it stays 0.
        return audio::DecodeIq(counted, {}, sink, failure, [&] {
          return progress(pairs > 0 ? std::min(1.0, static_cast<double>(counted.read()) /
                                                        static_cast<double>(pairs))
                                    : 0.0);
        });
      },
      keepGoing);
}

void OpenRecording(QWidget* parent, QPlainTextEdit* text, const FileDialogs& dialogs,
                   const std::function<bool(double)>& keepGoing) {
  // ReplaceBoxText ignores an empty result, so a cancel or failure leaves the box as it was.
  ReplaceBoxText(text, DecodeRecording(parent, dialogs, keepGoing));
}

void OpenIqRecording(QWidget* parent, QPlainTextEdit* text, const FileDialogs& dialogs,
                     const std::function<bool(double)>& keepGoing) {
  ReplaceBoxText(text, DecodeIqRecording(parent, dialogs, keepGoing));
}

}  // namespace kirav
