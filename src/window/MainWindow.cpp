#include "window/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <string>
#include <vector>

#include "about/InfoWindow.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/DecodeLog.h"
#include "decoding/LineBreaker.h"
#include "files/Configuration.h"
#include "files/WindowCapture.h"
#include "window/AppIcon.h"
#include "window/ArrivingText.h"
#include "window/BeaconTextEdit.h"
#include "window/Following.h"
#include "window/Fonts.h"
#include "window/ListenPanel.h"
#include "window/MainMenu.h"
#include "window/QtChartView.h"
#include "window/RecordBrowser.h"
#include "window/RecordingOpener.h"
#include "window/StatusLine.h"
#include "window/ValueBox.h"

namespace kirav {
namespace {

constexpr int kInnerWidth = 10035;
// The decode log is written at most this often while the text changes.
constexpr int kLogIntervalMs = 250;
constexpr int kInnerHeight = 8610;

void Place(QWidget* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

void SetColors(QWidget* widget, QPalette::ColorRole backgroundRole, const QColor& background,
               const QColor& text) {
  QPalette palette = widget->palette();
  palette.setColor(backgroundRole, background);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::WindowText, text);
  widget->setPalette(palette);
}

QString NoLogMessage(const QString& folder) {
  return QStringLiteral("No decode log is written: the folder %1 cannot be made.")
      .arg(QDir::toNativeSeparators(folder));
}

MainWindowOptions WithDefaults(MainWindowOptions options) {
  if (options.programFolder.isEmpty()) options.programFolder = QApplication::applicationDirPath();
  if (options.userDataFolder.isEmpty()) {
    options.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  }
  if (options.userConfigFolder.isEmpty()) {
    options.userConfigFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  }
  if (!options.shortDate) {
    options.shortDate = [] {
      return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    };
  }
  if (!options.makeChart) {
    options.makeChart = [](QWidget* chartFrame) -> std::unique_ptr<ChartView> {
      return std::make_unique<QtChartView>(chartFrame);
    };
  }
  if (!options.plots.channel) options.plots.channel = DescribeChannel;
  if (!options.plots.three) options.plots.three = DescribeThreeChannels;
  if (!options.soundInputs) options.soundInputs = SystemSoundInputs;
  return options;
}

}  // namespace

MainWindow::MainWindow(MainWindowOptions options)
    : options_(WithDefaults(std::move(options))),
      places_(ChooseFilePlaces(
          {options_.programFolder, options_.userDataFolder, options_.userConfigFolder})) {
  if (options_.keys == nullptr) {
    systemKeys_ = std::make_unique<SystemKeySource>();
    options_.keys = systemKeys_.get();
  }
  keyState_ = std::make_unique<KeyState>(*options_.keys);

  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QStringLiteral("KIRAV CW Telemetry Decoder (QB8XR)"));
  setWindowIcon(AppIcon());
  // Fixed single border: a close box, but no minimise or maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFont(SansFont(9.75, true));

  logTimer_.setSingleShot(true);
  logTimer_.setInterval(kLogIntervalMs);
  connect(&logTimer_, &QTimer::timeout, this, &MainWindow::WriteLogSoon);

  BuildControls();
  status_ = std::make_unique<StatusLine>(statusLine_);
  arriving_ = std::make_unique<ArrivingText>(
      beaconText_, [this](const QString& text) { ReplaceText(text); },
      [this] { recordScroll_->setValue(recordScroll_->maximum()); });
  following_ = std::make_unique<Following>(*arriving_, *status_, [this] {
    followAction_->setEnabled(!following_->Active());
    stopFollowingAction_->setEnabled(following_->Active());
  });
  const MainMenu menu = BuildMainMenu(*this);
  followAction_ = menu.follow;
  stopFollowingAction_ = menu.stopFollowing;
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();
  Load();
}

MainWindow::~MainWindow() {
  // What the listener still decides goes into the box while it is whole.
  if (listenPanel_ != nullptr) listenPanel_->Stop();
  // The rows go before the controls do; no late change of the text may start a pass.
  disconnect(beaconText_->document(), nullptr, this, nullptr);
  disconnect(beaconText_, nullptr, this, nullptr);
  following_.reset();
  if (logTimer_.isActive()) {
    logTimer_.stop();
    WriteLogSoon();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  SettleDecodeLog();
  QMainWindow::closeEvent(event);
}

void MainWindow::BuildControls() {
  contentArea_ = new QWidget(this);
  contentArea_->setObjectName(QStringLiteral("contentArea"));
  contentArea_->setFixedSize(Px(kInnerWidth), Px(kInnerHeight));
  setCentralWidget(contentArea_);
  const QFont small = SansFont(8.25);
  const QColor buttonFace = palette().color(QPalette::Button);

  beaconText_ = new BeaconTextEdit(contentArea_);
  Place(beaconText_, "beaconText", 120, 0, 9855, 1335);
  beaconText_->setFont(MonoFont(9));
  beaconText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetColors(beaconText_, QPalette::Base, QColor(240, 240, 240), palette().color(QPalette::Text));
  beaconText_->setAcceptDrops(false);
  static_cast<BeaconTextEdit*>(beaconText_)->SetRefusalNotice([this](const QString& why) {
    status_->Show(StatusLine::Source::kTextRefused, why);
  });
  beaconText_->viewport()->setAcceptDrops(false);
  // Each change of the document is taken into the decoder; the window shows the result once
  // the text has changed (a replaced text is two changes and one refresh).
  connect(beaconText_->document(), &QTextDocument::contentsChange, this, &MainWindow::TakeEdit);
  connect(beaconText_, &QPlainTextEdit::textChanged, this, &MainWindow::ShowDecodedText);

  telemetryFrame_ = new QGroupBox(QStringLiteral("Telemetry"), contentArea_);
  Place(telemetryFrame_, "telemetryFrame", 120, 1440, 9855, 2175);
  telemetryFrame_->setFont(SansFont(8.25, true));
  rows_ = std::make_unique<ChannelRows>(telemetryFrame_);
  for (ChannelIndex i = 0; i < kChannelCount; ++i)
    rows_->channelButton(i)->installEventFilter(this);
  connect(rows_->Group(), &QButtonGroup::idClicked, this, &MainWindow::SelectChannel);

  chartFrame_ = new QGroupBox(contentArea_);
  Place(chartFrame_, "chartFrame", 120, 3720, 9855, 4335);
  chart_ = options_.makeChart(chartFrame_);
  QWidget* chartWidget = nullptr;
  if (auto* qtChart = dynamic_cast<QtChartView*>(chart_.get())) chartWidget = qtChart->Widget();
  // A chart without a widget of its own (a test's fake) gets an empty stand-in in its place.
  if (chartWidget == nullptr) chartWidget = new QWidget(chartFrame_);
  chartWidget->setParent(chartFrame_);
  Place(chartWidget, "chart", 120, 240, 9615, 3975);
  chartWidget->setToolTip(QStringLiteral("graphical value"));

  barsBox_ = new QCheckBox(QStringLiteral("B"), chartFrame_);
  Place(barsBox_, "barsBox", 9360, 3960, 375, 255);
  barsBox_->setFont(small);
  barsBox_->setAutoFillBackground(true);
  SetColors(barsBox_, QPalette::Window, QColor(240, 240, 240),
            palette().color(QPalette::WindowText));
  barsBox_->setStyleSheet(QStringLiteral("QCheckBox { spacing: 1px; }"));
  barsBox_->setChecked(true);
  barsBox_->raise();  // over the chart's lower right corner
  // Bars or lines: the selected channel is plotted again.
  connect(barsBox_, &QCheckBox::clicked, this,
          [this] { Draw(options_.plots.channel(Source(), selectedChannel_, Kind())); });

  captureButton_ = new QPushButton(QStringLiteral("S"), contentArea_);
  Place(captureButton_, "captureButton", 120, 8160, 495, 255);
  captureButton_->setFont(small);
  connect(captureButton_, &QPushButton::clicked, this, &MainWindow::Capture);

  statusLine_ = new QLineEdit(contentArea_);
  Place(statusLine_, "statusLine", 720, 8160, 6495, 255);
  statusLine_->setFont(small);
  statusLine_->setFrame(false);
  SetColors(statusLine_, QPalette::Base, buttonFace, QColor(128, 128, 128));

  recordCounter_ = new QLineEdit(contentArea_);
  // Wide enough for the largest count, "#32767 / 32767".
  Place(recordCounter_, "recordCounter", 7260, 8160, 1590, 285);
  recordCounter_->setFont(small);
  recordCounter_->setFrame(false);
  recordCounter_->setReadOnly(true);
  recordCounter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetColors(recordCounter_, QPalette::Base, buttonFace,
            QApplication::palette("QMenu").color(QPalette::WindowText));

  recordScroll_ = new QScrollBar(Qt::Horizontal, contentArea_);
  Place(recordScroll_, "recordScroll", 8880, 8160, 1095, 375);
  browser_ = new RecordBrowser(
      recordScroll_, recordCounter_, [this] { return int{records().FrameCount()}; },
      [this](int record) { ShowRecord(record); });

  captureSurface_ = new CaptureSurface(contentArea_);
  Place(captureSurface_, "captureSurface", 10680, 360, 855, 495);
}

// Start-up, before the window is first shown.
void MainWindow::Load() {
  rows_->ApplyDefaultLayout();
  LoadConfiguration();
  captureSurface_->SetUp();
  const DecodeLogPlace logPlace{FileSystemPath(places_.logFolder),
                                options_.shortDate().toStdString()};
  ShowLogPlace(places_.logFolder.isEmpty() ? nullptr : &logPlace);
}

void MainWindow::LoadConfiguration() {
  const QString path = places_.configFile;
  const ConfigurationFile file = LoadConfigurationFile(FileSystemPath(path));
  const Configuration& configuration = file.settings;
  // A conf.ini that is there but cannot be taken leaves the defaults, and says why.
  if (!file.problem.empty()) {
    status_->Show(StatusLine::Source::kConfiguration,
                  QStringLiteral("%1 not read: %2")
                      .arg(QDir::toNativeSeparators(path), QString::fromStdString(file.problem)));
  }
  imagePath_ = QString::fromStdString(configuration.imagePath);
  if (configuration.showCaptureButton) captureButton_->setVisible(*configuration.showCaptureButton);
}

namespace {

// The text of the blocks from `first` to `last` as QTextDocument::toPlainText gives it, lines
// joined with LF: a no-break space is a blank, a line separator a line break. Read in one go
// from the document's fragments, which for a pasted text of many lines costs a fraction of
// reading it block by block.
std::string PlainBlocksText(const QTextBlock& first, const QTextBlock& last) {
  QTextCursor range(first);
  range.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
  QString text = range.selectedText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::Nbsp, QLatin1Char(' '));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text.toStdString();
}

}  // namespace

void MainWindow::TakeEdit(int position, int /*removed*/, int added) {
  // The changed lines are the blocks from the edit's start to its end; the blocks after them
  // are the old lines after the edit, as many as there were.
  const QTextDocument* document = beaconText_->document();
  const int blocks = document->blockCount();
  const QTextBlock first = document->findBlock(std::max(position, 0));
  const QTextBlock last =
      document->findBlock(std::clamp(position + added, 0, document->characterCount() - 1));
  bool taken = false;
  if (first.isValid() && last.isValid() && last.blockNumber() >= first.blockNumber()) {
    const auto from = static_cast<std::size_t>(first.blockNumber());
    const auto after = static_cast<std::size_t>(blocks - 1 - last.blockNumber());
    if (decoder_.LineCount() >= from + after + 1) {
      // One text with LFs counts as its lines.
      const std::string lines[] = {PlainBlocksText(first, last)};
      decoder_.ReplaceLines(from, decoder_.LineCount() - after - from, lines);
      taken = true;
    }
  }
  if (!taken) decoder_.Reset(beaconText_->toPlainText().toStdString());
}

void MainWindow::ShowDecodedText() {
  const DecodeResult result = decoder_.Result();
  ShowPassResult(result);
  ShowFramesNotKept(result.framesNotKept);
  if (!logTimer_.isActive()) logTimer_.start();
}

void MainWindow::WriteLogSoon() {
  std::string text = beaconText_->toPlainText().toStdString();
  // The decoder follows the document's edits; should it ever differ from the box, the box's
  // text is decoded afresh.
  if (text != decoder_.Text()) {
    decoder_.Reset(text);
    const DecodeResult result = decoder_.Result();
    ShowPassResult(result);
    ShowFramesNotKept(result.framesNotKept);
  }
  // The quiet hint to break lines is judged on the settled text, not at every keystroke.
  status_->SetHint(HasHeadersInsideLines(text) ? BreakLinesHint() : QString());
  const DecodeLogPlace place{FileSystemPath(places_.logFolder), options_.shortDate().toStdString()};
  const bool logged = !places_.logFolder.isEmpty();
  ShowLogPlace(logged ? &place : nullptr);
  if (!logged) {
    if (!toldNoLog_) {
      // Said once, after the edit has been handled.
      toldNoLog_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            options_.dialogs.showError(this, QStringLiteral("Decode log"),
                                       NoLogMessage(places_.wantedLogFolder));
          },
          Qt::QueuedConnection);
    }
    return;
  }
  logWriter_.Post([place, text = std::move(text), keep = keepLog_] {
    if (keep->exchange(false)) KeepDecodeLog(place);
    WriteDecodeLog(place, WithCrLfLineBreaks(text));
  });
}

void MainWindow::SettleDecodeLog() {
  if (logTimer_.isActive()) {
    logTimer_.stop();
    WriteLogSoon();
  }
  logWriter_.Wait();
}

void MainWindow::FollowFile() {
  const QString path = options_.dialogs.openPath(this);
  if (!path.isEmpty()) FollowPath(path);
}

void MainWindow::FollowPath(const QString& path) { following_->Start(path); }

void MainWindow::StopFollowing() { following_->Stop(); }

bool MainWindow::IsFollowing() const { return following_->Active(); }

void MainWindow::PollFollowedFile() { following_->Poll(); }

void MainWindow::AppendArrivingText(const std::string& bytes) { arriving_->Append(bytes); }

void MainWindow::SetBreakArrivingLines(bool on) { arriving_->SetBreakAtHeaders(on); }

void MainWindow::ReplaceText(const QString& text) {
  // The log's text is written as it stands and kept before the new text replaces it.
  SettleDecodeLog();
  *keepLog_ = true;
  QTextCursor cursor(beaconText_->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
}

void MainWindow::OpenListenPanel() {
  if (listenPanel_ == nullptr) {
    ListenPanelOptions panel;
    panel.inputs = options_.soundInputs();
    panel.settingsFile = QDir(options_.userConfigFolder).filePath(QStringLiteral("listen.ini"));
    panel.appendText = [this](const std::string& text) { AppendArrivingText(text); };
    listenPanel_ = new ListenPanel(std::move(panel), this);
  } else {
    listenPanel_->RefreshInputs();
  }
  listenPanel_->show();
  listenPanel_->raise();
  listenPanel_->activateWindow();
}

// Said once in the status line when the number changes, not at every pass; taken away when
// no frame is lost any more.
void MainWindow::ShowFramesNotKept(std::size_t framesNotKept) {
  if (framesNotKept == framesNotKept_) return;
  framesNotKept_ = framesNotKept;
  if (framesNotKept > 0) {
    status_->Show(StatusLine::Source::kFramesNotKept,
                  QString::fromStdString(FramesNotKeptMessage(framesNotKept)));
  } else {
    status_->Withdraw(StatusLine::Source::kFramesNotKept);
  }
}

QString MainWindow::BreakLinesHint() {
  return QStringLiteral("Frames inside lines: Edit > Break lines at headers (%1)")
      .arg(QKeySequence(kBreakLinesShortcut).toString(QKeySequence::NativeText));
}

// Rewrites the text box with every frame on a line of its own, as one undo step. Having
// chosen it once, the operator gets text that arrives from a followed file broken alike.
void MainWindow::BreakLines() {
  arriving_->SetBreakAtHeaders(true);
  const std::string text = beaconText_->toPlainText().toStdString();
  const LineBreakPlan plan = PlanLineBreaks(text);
  if (plan.Empty()) return;
  QTextCursor cursor(beaconText_->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(QString::fromStdString(ApplyTextEdits(text, plan.edits)));
  cursor.endEditBlock();
}

// The text box's tool tip names the day's decode log, so the operator can find it.
void MainWindow::ShowLogPlace(const DecodeLogPlace* logPlace) {
  std::filesystem::path path =
      logPlace != nullptr ? DecodeLogPath(*logPlace) : std::filesystem::path();
  if (!beaconText_->toolTip().isEmpty() && path == shownLogPath_) return;
  shownLogPath_ = std::move(path);
  if (logPlace == nullptr) {
    beaconText_->setToolTip(NoLogMessage(places_.wantedLogFolder));
  } else {
    const QString file = QString::fromStdString(shownLogPath_.filename().string());
    beaconText_->setToolTip(QStringLiteral("Every change is written to the decode log %1")
                                .arg(QDir::toNativeSeparators(places_.logFolder + u'/' + file)));
  }
}

void MainWindow::ShowLayout(const LayoutChoice& choice) { rows_->SetTextEndLayout(choice); }

void MainWindow::ShowPassResult(const DecodeResult& result) {
  if (result.layout) ShowLayout(*result.layout);
  // Channel 18 is selected and plotted once. Both keys are asked, as a click on a channel
  // button asks them: a query takes back the key's press.
  browser_->Enable();
  browser_->SetLastRecord(records().FrameCount());
  browser_->WriteCounter();
  selectedChannel_ = 18;
  rows_->Highlight(18);
  keyState_->IsNewlyDown(Key::kShift);
  keyState_->IsNewlyDown(Key::kRightButton);
  ShowRecord(browser_->Position());
  PassPlot plot{decoder_.RecordsRevision(), channelButton(18)->text(), Kind()};
  if (plot == passPlot_) return;
  Draw(options_.plots.channel(Source(), 18, Kind()));
  passPlot_ = std::move(plot);
}

void MainWindow::SelectChannel(ChannelIndex index) {
  selectedChannel_ = index;
  rows_->Highlight(index);
  // Both keys are asked every time: a query takes back the key's press.
  const bool shift = keyState_->IsNewlyDown(Key::kShift);
  const bool rightButton = keyState_->IsNewlyDown(Key::kRightButton);
  if (shift || rightButton) {
    if (index >= 14 && index <= 16) Draw(options_.plots.three(Source(), 14, 15, 16, Kind()));
  } else {
    Draw(options_.plots.channel(Source(), index, Kind()));
  }
}

void MainWindow::ShowRecord(int recordNumber) { rows_->ShowRecord(records(), recordNumber); }

PlotSource MainWindow::Source() const {
  return PlotSource{records(), [this](ChannelIndex i) { return channelButton(i)->text(); }};
}

PlotKind MainWindow::Kind() const {
  return barsBox_->isChecked() ? PlotKind::kBars : PlotKind::kLines;
}

void MainWindow::Draw(const std::optional<PlotDescription>& plot) {
  passPlot_.reset();
  if (plot) chart_->Draw(*plot);
}

void MainWindow::OpenRecordingFile() {
  if (auto text = DecodeRecording(this, options_.dialogs)) ReplaceText(*text);
}

void MainWindow::OpenFile() {
  if (auto text = OpenBeaconText(this, options_.dialogs)) ReplaceText(*text);
}

void MainWindow::SaveCsv() { SaveCsvAs(this, options_.dialogs, records()); }

void MainWindow::ShowInfo() { ShowInfoWindow(); }

void MainWindow::ExitProgram() {
  CloseInfoWindow();
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

void MainWindow::Capture() {
  CaptureWindow(CaptureContext{
      contentArea_, captureButton_,
      [this](const QString& text) { status_->Show(StatusLine::Source::kCapture, text); },
      captureSurface_, imagePath_, options_.programFolder, QDate::currentDate()});
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  captureSurface_->PlaceOver(contentArea_->rect());
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (centred_) return;
  centred_ = true;
  if (const QScreen* display = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(display->availableGeometry().center());
    move(frame.topLeft());
  }
}

// A right click on a channel's option button selects it as a left click does. It acts on the
// press, while the right button is still down, so the click counts as the modifier.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
      if (watched == channelButton(i) && channelButton(i)->isEnabled()) {
        channelButton(i)->setChecked(true);
        SelectChannel(i);
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace kirav
