#pragma once
// The main window: the beacon text box, the channel rows, the chart and the record browser.
//
// The window keeps the beacon text (beaconText) decoded line by line: an edit decodes again only
// from the first line it changed (IncrementalDecoder), and the window shows what that gives
// (layout, mode label, records: the same as a whole fresh pass), refreshing the record and
// the chart once. The decode log is written in the background at most four times a second
// while the text changes, and always holds the text once the edits have settled (also when
// the window closes right after one). File > "Follow..." takes in what a CW decoder keeps
// writing to a file. The window owns the records (through its decoder) and the selected
// channel.
//
// Construction options let tests and benchmarks replace what touches the outside world:
//   MainWindowOptions options;
//   options.programFolder = tempDir;              // decode log and conf.ini go here
//   options.userDataFolder = ...;                 // when programFolder cannot be written
//   options.userConfigFolder = ...;
//   options.shortDate = [] { return "12/11/2024"; };
//   options.makeChart = [&](QWidget*) { return std::make_unique<RecordingChart>(); };
//   options.keys = &fakeKeys;                     // Shift / right button state
//   options.dialogs.openPath = ...;               // "Open" without its dialog
//   options.plots.channel = ...;                  // see which plots the window draws
//   MainWindow window(options);
// Left empty, each option takes the real thing: the executable's folder, today's date in the
// user's short format, the Qt Charts chart, the real keyboard and mouse, and the real plots.
// The dialogs start as the system's, all of them, and a test replaces the ones it drives. A
// benchmark of one keystroke constructs the window with the defaults (or only a temporary
// programFolder), loads N frames into beaconText (setPlainText) and times one more edit
// (insertPlainText): that is one decode pass, the decode log, the record shown and channel 18
// plotted twice. Controls are reachable through the accessors below or by their object names
// ("beaconText", "channelButton_14", "valueBox_3", "unitLabel_13", "recordScroll", "chart", ...).
// The user folders default to QStandardPaths' AppDataLocation and AppConfigLocation.
#include <QMainWindow>
#include <QTimer>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "decoding/BeaconDecoder.h"
#include "decoding/DecodeLog.h"
#include "decoding/IncrementalDecoder.h"
#include "decoding/LatestJobRunner.h"
#include "decoding/RecordTable.h"
#include "files/FilePlaces.h"
#include "window/BeaconTextEdit.h"
#include "window/ChannelPlot.h"
#include "window/ChannelRows.h"
#include "window/ChartView.h"
#include "window/FileActions.h"
#include "window/KeyState.h"
#include "window/RecordingOpener.h"
#include "window/WindowControls.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace kirav {

class ArrivingText;
class DecodeLogKeeper;
class CaptureSurface;
class Following;
class StatusLine;
class ListenPanel;
class RecordBrowser;
class SoundInputs;

// The plots the window draws; the defaults are DescribeChannel and DescribeThreeChannels.
struct PlotFunctions {
  std::function<std::optional<PlotDescription>(const PlotSource&, ChannelIndex, PlotKind)> channel;
  std::function<std::optional<PlotDescription>(const PlotSource&, ChannelIndex, ChannelIndex,
                                               ChannelIndex, PlotKind)>
      three;
};

struct MainWindowOptions {
  QString programFolder;
  // Where the decode log and conf.ini are when programFolder cannot be written (FilePlaces.h).
  QString userDataFolder;
  QString userConfigFolder;
  std::function<QString()> shortDate;
  std::function<std::unique_ptr<ChartView>(QWidget* chartFrame)> makeChart;
  KeySource* keys = nullptr;  // not owned
  FileDialogs dialogs = FileDialogs::System();
  PlotFunctions plots;
  // The sound inputs File > "Listen..." offers; the system's (SystemSoundInputs) by default.
  std::function<std::unique_ptr<SoundInputs>()> soundInputs;
};

class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(MainWindowOptions options = {});
  ~MainWindow() override;

  // The click of a channel's option button.
  void SelectChannel(ChannelIndex index);
  // Writes one record's values into the value boxes.
  void ShowRecord(int recordNumber);

  // Menu commands.
  void OpenFile();
  void OpenRecordingFile();
  void OpenIqRecordingFile();
  // "Break lines at headers": every frame and the chatter on lines of their own, one undo step.
  void BreakLines();
  // The status box's hint while frames stand inside lines.
  static QString BreakLinesHint();
  static constexpr QKeyCombination kBreakLinesShortcut{Qt::CTRL, Qt::Key_L};
  void SaveCsv();
  void ShowInfo();
  void ExitProgram();
  // "Follow...": follows the chosen file; "Stop following" ends it, the text stays.
  void FollowFile();
  void FollowPath(const QString& path);
  void StopFollowing();
  bool IsFollowing() const;
  // Reads what the followed file gained (the follow timer does this by itself).
  void PollFollowedFile();
  // "Listen...": opens the listening panel (made the first time).
  void OpenListenPanel();
  ListenPanel* listenPanel() const { return listenPanel_; }
  // Text arriving from a followed file or a sound input: appended at the end of the box (the
  // operator's cursor stays where it is) and the newest record shown.
  void AppendArrivingText(const std::string& bytes);
  // Whether text arriving from a followed file or a sound input is broken at headers
  // (BreakLinesAtHeaders) as it goes into the box, its unfinished line shown as it reads.
  void SetBreakArrivingLines(bool on);

  // Writes the decode log now, if edits wait for it, and waits until it is on the disk.
  void SettleDecodeLog();

  const RecordTable& records() const { return decoder_.Records(); }
  // The channel last chosen with the channel buttons.
  ChannelIndex selectedChannel() const { return selectedChannel_; }
  const ChannelRows& rows() const { return *controls_.rows; }
  QRadioButton* channelButton(ChannelIndex i) const { return controls_.rows->channelButton(i); }
  QLineEdit* valueBox(ChannelIndex i) const { return controls_.rows->valueBox(i); }
  QLabel* unitLabel(ChannelIndex i) const { return controls_.rows->unitLabel(i); }
  QLabel* modeLabel() const { return controls_.rows->modeLabel(); }
  QPlainTextEdit* beaconText() const { return controls_.beaconText; }
  QLineEdit* recordCounter() const { return controls_.recordCounter; }
  QLineEdit* statusLine() const { return controls_.statusLine; }
  StatusLine& Status() const { return *status_; }
  QScrollBar* recordScroll() const { return controls_.recordScroll; }
  QPushButton* captureButton() const { return controls_.captureButton; }
  QCheckBox* barsBox() const { return controls_.barsBox; }
  ChartView& Chart() const { return *controls_.chart; }
  const QString& ImagePath() const { return imagePath_; }
  const QString& ProgramFolder() const { return options_.programFolder; }
  // Where the decode log is written and conf.ini was read.
  const FilePlaces& Places() const { return places_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void Load();
  void LoadConfiguration();
  // An edit of the text: positions and lengths in characters, as the document tells them.
  void TakeEdit(int position, int removed, int added);
  // Shows what the decoder holds after the text changed, and has the log written soon.
  void ShowDecodedText();
  // The box's text for the decode log; the decoder checked against the box on the way.
  std::string SettledText();
  // Puts the text in place of the box's as one undo step (Open, Open recording..., a followed
  // file read from its start); the day's log keeps what it held.
  void ReplaceText(const QString& text);
  // A recording's text into the box, and what it gave into the status line.
  void TakeRecovered(const std::optional<RecoveredText>& recovered);
  // Shows what a pass found: layout and mode label when a frame set them, then the browser,
  // counter, selection, record and chart.
  void ShowPassResult(const DecodeResult& result);
  void ShowLayout(const LayoutChoice& choice);
  void ShowFramesNotKept(std::size_t framesNotKept);
  void Capture();
  PlotSource Source() const;
  PlotKind Kind() const;
  void Draw(const std::optional<PlotDescription>& plot);

  MainWindowOptions options_;
  IncrementalDecoder decoder_;
  // What the plot a pass drew was made of; cleared when another plot is drawn. A pass over
  // the same records, caption and kind draws nothing again.
  struct PassPlot {
    std::uint64_t recordsRevision = 0;
    QString caption;
    PlotKind kind = PlotKind::kBars;
    bool operator==(const PassPlot&) const = default;
  };
  std::optional<PassPlot> passPlot_;
  ChannelIndex selectedChannel_ = 0;
  std::unique_ptr<StatusLine> status_;
  std::unique_ptr<ArrivingText> arriving_;
  std::unique_ptr<Following> following_;
  QAction* followAction_ = nullptr;
  QAction* stopFollowingAction_ = nullptr;
  ListenPanel* listenPanel_ = nullptr;
  FilePlaces places_;
  QString imagePath_;
  std::unique_ptr<SystemKeySource> systemKeys_;
  std::unique_ptr<KeyState> keyState_;

  WindowControls controls_;
  RecordBrowser* browser_ = nullptr;
  bool centred_ = false;
  std::size_t framesNotKept_ = 0;  // of the last pass
  // Last, so that it goes first: the log still waiting is written before the window goes.
  std::unique_ptr<DecodeLogKeeper> log_;
};

}  // namespace kirav
