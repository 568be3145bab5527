#pragma once
// The main window: the beacon text box, the channel rows, the chart and the record browser.
//
// Every change of the beacon text (Text8) runs one decode pass over the whole text; the pass
// talks back through the DecodeView operations below. The window owns the run's telemetry
// (records and selected channel).
//
// Construction options let tests and benchmarks replace what touches the outside world:
//   Form1Options options;
//   options.programFolder = tempDir;              // decode log and conf.ini go here
//   options.userDataFolder = ...;                 // when programFolder cannot be written
//   options.userConfigFolder = ...;
//   options.shortDate = [] { return "12/11/2024"; };
//   options.makeChart = [&](QWidget*) { return std::make_unique<RecordingChart>(); };
//   options.keys = &fakeKeys;                     // Shift / right button state
//   options.dialogs = {...};                      // "Open" / "Save CSV..." without dialogs
//   options.plots.channel = ...;                  // see which plots the window asks for
//   Form1 window(options);
// Left empty, each option takes the real thing: the executable's folder, today's date in the
// user's short format, the Qt Charts chart, the real keyboard and mouse, the system dialogs,
// and the real plots. A benchmark of one keystroke constructs the window with the defaults
// (or only a temporary programFolder), loads N frames into Text8 (setPlainText) and times one
// more edit (insertPlainText): that is one decode pass, the decode log, the record shown and
// channel 18 plotted twice. Controls are reachable through the accessors below or by their
// object names ("Text8", "Option1_14", "Text1_3", "Label2_13", "HScroll1", "MSChart2", ...).
// The user folders default to QStandardPaths' AppDataLocation and AppConfigLocation.
#include <QMainWindow>
#include <cstddef>
#include <functional>
#include <memory>

#include "decoding/DecodeLog.h"
#include "decoding/DecodeView.h"
#include "decoding/RecordTable.h"
#include "files/FilePlaces.h"
#include "window/ChannelPlot.h"
#include "window/ChannelRows.h"
#include "window/ChartView.h"
#include "window/FileActions.h"
#include "window/KeyState.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace kirav {

class CaptureSurface;
class RecordBrowser;

// The chart operations the window calls; the defaults are PlotChannel, PlotThreeChannels
// and ChartType.
struct PlotFunctions {
  std::function<void(ChartView&, const PlotSource&, ChannelIndex)> channel;
  std::function<void(ChartView&, const PlotSource&, ChannelIndex, ChannelIndex, ChannelIndex)>
      three;
  std::function<void(ChartView&, const PlotSource&, bool, std::int32_t)> chartType;
};

struct Form1Options {
  QString programFolder;
  // Where the decode log and conf.ini are when programFolder cannot be written (FilePlaces.h).
  QString userDataFolder;
  QString userConfigFolder;
  std::function<QString()> shortDate;
  std::function<std::unique_ptr<ChartView>(QWidget* frame1)> makeChart;
  KeySource* keys = nullptr;  // not owned
  FileDialogs dialogs;
  PlotFunctions plots;
};

class Form1 : public QMainWindow, public DecodeView {
 public:
  explicit Form1(Form1Options options = {});
  ~Form1() override;

  // DecodeView
  void ApplyDefaultLayout() override;
  void ApplyGyroLayout() override;
  void SetModeLabel(const std::string& text) override;
  void RefreshAfterDecode() override;

  // The click of a channel's option button.
  void SelectChannel(ChannelIndex index);
  // Writes one record's values into the value boxes.
  void ShowRecord(int recordNumber);

  // Menu commands.
  void OpenFile();
  void OpenRecordingFile();
  // "Break lines at headers": every frame and the chatter on lines of their own, one undo step.
  void BreakLines();
  // The status box's hint while frames stand inside lines.
  static QString BreakLinesHint();
  static constexpr QKeyCombination kBreakLinesShortcut{Qt::CTRL, Qt::Key_L};
  void SaveCsv();
  void ShowInfo();
  void ExitProgram();

  const Telemetry& telemetry() const { return telemetry_; }
  const ChannelRows& rows() const { return *rows_; }
  QRadioButton* Option1(ChannelIndex i) const { return rows_->Option1(i); }
  QLineEdit* Text1(ChannelIndex i) const { return rows_->Text1(i); }
  QLabel* Label2(ChannelIndex i) const { return rows_->Label2(i); }
  QLabel* Label1() const { return rows_->Label1(); }
  QPlainTextEdit* Text8() const { return text8_; }
  QLineEdit* Text2() const { return text2_; }
  QLineEdit* Text7() const { return text7_; }
  QScrollBar* HScroll1() const { return hScroll1_; }
  QPushButton* Command1() const { return command1_; }
  QCheckBox* Check1() const { return check1_; }
  ChartView& Chart() const { return *chart_; }
  const QString& ImagePath() const { return imagePath_; }
  const QString& ProgramFolder() const { return options_.programFolder; }
  // Where the decode log is written and conf.ini was read.
  const FilePlaces& Places() const { return places_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void Load();
  void LoadConfiguration();
  void RunDecodePass();
  void ShowFramesNotKept(std::size_t framesNotKept);
  void ShowBreakLinesHint(bool show);
  void ShowLogPlace(const DecodeLogPlace* logPlace);
  void Capture();
  PlotSource Source() const;

  Form1Options options_;
  FilePlaces places_;
  Telemetry telemetry_;
  std::string passText_;  // the text of the last pass, with CR LF line breaks
  QString imagePath_;
  std::unique_ptr<SystemKeySource> systemKeys_;
  std::unique_ptr<KeyState> keyState_;

  QWidget* inner_ = nullptr;
  QPlainTextEdit* text8_ = nullptr;
  QGroupBox* frame2_ = nullptr;
  QGroupBox* frame1_ = nullptr;
  std::unique_ptr<ChannelRows> rows_;
  std::unique_ptr<ChartView> chart_;
  QCheckBox* check1_ = nullptr;
  QPushButton* command1_ = nullptr;
  QLineEdit* text7_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QScrollBar* hScroll1_ = nullptr;
  RecordBrowser* browser_ = nullptr;
  CaptureSurface* picture2_ = nullptr;
  bool centred_ = false;
  std::size_t framesNotKept_ = 0;  // of the last pass
  QString framesNotKeptText_;      // what the status line was given for them
  std::filesystem::path shownLogPath_;
  bool toldNoLog_ = false;
};

}  // namespace kirav
