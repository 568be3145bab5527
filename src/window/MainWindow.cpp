#include "window/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QLayout>
#include <QLocale>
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

#include "about/InfoWindow.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/LineBreaker.h"
#include "files/Configuration.h"
#include "files/WindowCapture.h"
#include "window/AppIcon.h"
#include "window/ArrivingText.h"
#include "window/DecodeLogKeeper.h"
#include "window/DocumentEdits.h"
#include "window/Following.h"
#include "window/Fonts.h"
#include "window/ListenPanel.h"
#include "window/MainMenu.h"
#include "window/QtChartView.h"
#include "window/RecordBrowser.h"
#include "window/StatusLine.h"
#include "window/WindowControls.h"

namespace kirav {
namespace {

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

  BuildControls();
  log_ = std::make_unique<DecodeLogKeeper>(DecodeLogKeeperParts{
      places_, options_.shortDate, [this] { return SettledText(); }, controls_.beaconText,
      [this](const QString& title, const QString& message) {
        options_.dialogs.showError(this, title, message);
      }});
  status_ = std::make_unique<StatusLine>(controls_.statusLine);
  arriving_ = std::make_unique<ArrivingText>(
      controls_.beaconText, [this](const QString& text) { ReplaceText(text); },
      [this] { controls_.recordScroll->setValue(controls_.recordScroll->maximum()); });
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
  disconnect(controls_.beaconText->document(), nullptr, this, nullptr);
  disconnect(controls_.beaconText, nullptr, this, nullptr);
  following_.reset();
  log_->WriteWaiting();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  SettleDecodeLog();
  QMainWindow::closeEvent(event);
}

void MainWindow::BuildControls() {
  controls_ = BuildWindowControls(*this, options_.makeChart);
  controls_.beaconText->SetRefusalNotice(
      [this](const QString& why) { status_->Show(StatusLine::Source::kTextRefused, why); });
  // Each change of the document is taken into the decoder; the window shows the result once
  // the text has changed (a replaced text is two changes and one refresh).
  connect(beaconText()->document(), &QTextDocument::contentsChange, this, &MainWindow::TakeEdit);
  connect(beaconText(), &QPlainTextEdit::textChanged, this, &MainWindow::ShowDecodedText);
  for (ChannelIndex i = 0; i < kChannelCount; ++i) channelButton(i)->installEventFilter(this);
  connect(rows().Group(), &QButtonGroup::idClicked, this, &MainWindow::SelectChannel);
  // Bars or lines: the selected channel is plotted again.
  connect(barsBox(), &QCheckBox::clicked, this,
          [this] { Draw(options_.plots.channel(Source(), selectedChannel_, Kind())); });
  connect(captureButton(), &QPushButton::clicked, this, &MainWindow::Capture);
  browser_ = new RecordBrowser(
      recordScroll(), recordCounter(), [this] { return int{records().FrameCount()}; },
      [this](int record) { ShowRecord(record); });
}

// Start-up, before the window is first shown.
void MainWindow::Load() {
  controls_.rows->ApplyDefaultLayout();
  LoadConfiguration();
  controls_.captureSurface->SetUp();
  log_->ShowPlace();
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
  if (configuration.showCaptureButton)
    controls_.captureButton->setVisible(*configuration.showCaptureButton);
}

void MainWindow::TakeEdit(int position, int /*removed*/, int added) {
  TakeDocumentEdit(decoder_, *controls_.beaconText->document(), position, added);
}

void MainWindow::ShowDecodedText() {
  const DecodeResult result = decoder_.Result();
  ShowPassResult(result);
  ShowFramesNotKept(result.framesNotKept);
  log_->WriteSoon();
}

std::string MainWindow::SettledText() {
  std::string text = controls_.beaconText->toPlainText().toStdString();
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
  return text;
}

void MainWindow::SettleDecodeLog() { log_->Settle(); }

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
  log_->KeepBeforeNextWrite();
  QTextCursor cursor(controls_.beaconText->document());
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
  const std::string text = controls_.beaconText->toPlainText().toStdString();
  const LineBreakPlan plan = PlanLineBreaks(text);
  if (plan.Empty()) return;
  QTextCursor cursor(controls_.beaconText->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(QString::fromStdString(ApplyTextEdits(text, plan.edits)));
  cursor.endEditBlock();
}

void MainWindow::ShowLayout(const LayoutChoice& choice) {
  controls_.rows->SetTextEndLayout(choice);
}

void MainWindow::ShowPassResult(const DecodeResult& result) {
  if (result.layout) ShowLayout(*result.layout);
  // Channel 18 is selected and plotted once. Both keys are asked, as a click on a channel
  // button asks them: a query takes back the key's press.
  browser_->Enable();
  browser_->SetLastRecord(records().FrameCount());
  browser_->WriteCounter();
  selectedChannel_ = 18;
  controls_.rows->Highlight(18);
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
  controls_.rows->Highlight(index);
  // Both keys are asked every time: a query takes back the key's press.
  const bool shift = keyState_->IsNewlyDown(Key::kShift);
  const bool rightButton = keyState_->IsNewlyDown(Key::kRightButton);
  if (shift || rightButton) {
    if (index >= 14 && index <= 16) Draw(options_.plots.three(Source(), 14, 15, 16, Kind()));
  } else {
    Draw(options_.plots.channel(Source(), index, Kind()));
  }
}

void MainWindow::ShowRecord(int recordNumber) {
  controls_.rows->ShowRecord(records(), recordNumber);
}

PlotSource MainWindow::Source() const {
  return PlotSource{records(), [this](ChannelIndex i) { return channelButton(i)->text(); }};
}

PlotKind MainWindow::Kind() const {
  return controls_.barsBox->isChecked() ? PlotKind::kBars : PlotKind::kLines;
}

void MainWindow::Draw(const std::optional<PlotDescription>& plot) {
  passPlot_.reset();
  if (plot) controls_.chart->Draw(*plot);
}

void MainWindow::OpenRecordingFile() { TakeRecovered(DecodeRecording(this, options_.dialogs)); }

void MainWindow::OpenIqRecordingFile() { TakeRecovered(DecodeIqRecording(this, options_.dialogs)); }

void MainWindow::TakeRecovered(const std::optional<RecoveredText>& recovered) {
  if (!recovered) return;
  ReplaceText(recovered->text);
  status_->Show(StatusLine::Source::kRecording, recovered->summary);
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
      controls_.contentArea, controls_.captureButton,
      [this](const QString& text) { status_->Show(StatusLine::Source::kCapture, text); },
      controls_.captureSurface, imagePath_, options_.programFolder, QDate::currentDate()});
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  controls_.captureSurface->PlaceOver(controls_.contentArea->rect());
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
