#pragma once
// File > "Listen...": the beacon decoded from a sound input during the pass. The panel shows
// the inputs (the last one chosen is remembered), Start and Stop, the input's level, a narrow
// waterfall of its audio with the tone the decoder locked on marked and a flag over each
// signal heard (the one the frames came from stands out), and the tone, speed and
// signal-to-noise ratio it reads. A click on a signal in the waterfall has the decoder try it
// (an operator who sees the beacon before the decoder does). Decoded text goes to
// `appendText` as it comes, whole lines.
//
// The input records on its own thread into the listener's bounded buffer, and the listener
// decodes on another: the window's thread only collects what was decided, twenty times a
// second, and never waits for either. Should the buffer ever overflow, the panel says how
// much audio was lost. An input that disappears or fails stops the decoding (what was heard
// is decided and kept) and the panel says why; an input that delivers only silence, or
// nothing for a moment, is told while listening goes on. An input that delivers nothing for
// `stalledSeconds` (a sound server that hangs, or one that went away under Qt Multimedia: the
// input neither fails nor delivers) ends as one that failed. Start lists the inputs again
// first, so a sound server that came back is listened to again.
//
// With KIRAV_LISTEN_TRACE set to a file name, each frame line appended is also written there,
// for timing runs: the time it went into the box (seconds since 1970), how much audio had
// arrived by then and where the frame starts in it (seconds), and the line.
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decoding/audio/LiveListener.h"
#include "window/SoundInput.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kirav {

class SpectrumStrip;

struct ListenPanelOptions {
  std::unique_ptr<SoundInputs> inputs;
  QString settingsFile;  // where the chosen input is remembered (an INI file)
  std::function<void(const std::string& text)> appendText;
  double bufferSeconds = 10;  // of audio between the input and the decoder
  // An input delivers at least every tenth of a second; this long without a sample it is taken
  // as gone.
  double stalledSeconds = 5;
};

class ListenPanel : public QWidget {
 public:
  explicit ListenPanel(ListenPanelOptions options, QWidget* parent = nullptr);
  ~ListenPanel() override;

  // Lists the inputs again, the remembered one (else the system's default) chosen.
  void RefreshInputs();
  void Start();
  // Decides what was heard, appends it, and closes the input.
  void Stop();
  bool IsListening() const { return stream_ != nullptr; }
  // Takes what the listener decided and read (the panel's timer does this by itself).
  void Poll();
  // What the listener reads now (all zero when not listening).
  audio::LiveReading Reading() const;
  // Has the decoder try the signal heard nearest to this frequency (or the frequency itself
  // when none is near), as a click on the waterfall does.
  void TrySignalAt(double hz);

  QComboBox* Inputs() const { return inputs_; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* StopButton() const { return stop_; }
  QLabel* Status() const { return status_; }
  QLabel* Readout() const { return readout_; }
  QProgressBar* Level() const { return level_; }
  SpectrumStrip* Spectrum() const { return spectrum_; }

 private:
  void InputEnded(const QString& reason);
  void Finish();
  void ShowReading();
  void Trace(const audio::DecodedLine& line, double arrivedSeconds);
  void SetStatus(const QString& text);

  ListenPanelOptions options_;
  std::vector<SoundDevice> devices_;
  std::unique_ptr<audio::LiveListener> listener_;
  std::unique_ptr<SoundStream> stream_;  // after the listener: it goes first
  QString listeningTo_;
  QString listeningText_;
  QString notRememberedText_;  // why the input chosen is not remembered, while listening
  double triedHz_ = 0;         // the signal the operator tried, until frames come from it
  QTimer pollTimer_;
  QElapsedTimer sinceSamples_;
  std::uint64_t lastArrived_ = 0;
  QString traceFile_;

  QComboBox* inputs_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QProgressBar* level_ = nullptr;
  SpectrumStrip* spectrum_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace kirav
