/*
 * Holds the main window. It places fixed-size widgets at given coordinates, builds the menus,
 * reads conf.ini, and decodes the whole text box again on every change of its text. Missing
 * options are filled by WithDefaults, so a caller can put in its own dialogs, chart, plot
 * functions, key source and date. Form1 itself is passed to DecodeBeaconText as the pass's target,
 * and members such as SetModeLabel and RefreshAfterDecode serve that pass. Records and the
 * selected channel are kept in telemetry_, shared by the pass, the record browser, the channel
 * rows and the plots. The constructor builds the controls and menus before Load, which uses them.
 */
#include "window/Form1.h"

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
#include <QTextCursor>
#include <QStandardPaths>
#include <algorithm>

#include "about/InfoWindow.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/LineBreaker.h"
#include "files/Configuration.h"
#include "files/WindowCapture.h"
#include "window/AppIcon.h"
#include "window/Fonts.h"
#include "window/QtChartView.h"
#include "window/RecordBrowser.h"
#include "window/RecordingOpener.h"

namespace kirav {
namespace {

constexpr int kInnerWidth = 10035;
constexpr int kInnerHeight = 8610;

// Gives the widget an object name and passes each of the four coordinates through Px before
// setting its geometry.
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

// Fills only the empty fields, so values the caller gave are kept. From the system dialogs, only
// openPath, savePath and showError are filled here.
Form1Options WithDefaults(Form1Options options) {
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
    options.makeChart = [](QWidget* frame1) -> std::unique_ptr<ChartView> {
      return std::make_unique<QtChartView>(frame1);
    };
  }
  const FileDialogs system = FileDialogs::System();
  if (!options.dialogs.openPath) options.dialogs.openPath = system.openPath;
  if (!options.dialogs.savePath) options.dialogs.savePath = system.savePath;
  if (!options.dialogs.showError) options.dialogs.showError = system.showError;
  if (!options.plots.channel) options.plots.channel = PlotChannel;
  if (!options.plots.three) options.plots.three = PlotThreeChannels;
  if (!options.plots.chartType) options.plots.chartType = ChartType;
  return options;
}

}  // namespace

Form1::Form1(Form1Options options)
    : options_(WithDefaults(std::move(options))),
      places_(ChooseFilePlaces(
          {options_.programFolder, options_.userDataFolder, options_.userConfigFolder})) {
  // With no key source given, the window owns a SystemKeySource, and options_.keys points into
  // systemKeys_.
  if (options_.keys == nullptr) {
    systemKeys_ = std::make_unique<SystemKeySource>();
    options_.keys = systemKeys_.get();
  }
  keyState_ = std::make_unique<KeyState>(*options_.keys);

  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("KIRAV CW Telemetry Decoder (QB8XR)"));
  setWindowIcon(AppIcon());
  // Fixed single border: a close box, but no minimise or maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFont(SansFont(9.75, true));

  BuildControls();
  BuildMenus();
  // SetFixedSize makes the window take its layout's size, so inner_'s fixed size decides the size
  // of the window.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();
  // Load comes last because it uses rows_, text7_, command1_, picture2_ and text8_.
  Load();
}

Form1::~Form1() {
  // The rows go before the controls do; no late change of the text may start a pass.
  disconnect(text8_, nullptr, this, nullptr);
}

void Form1::BuildControls() {
  inner_ = new QWidget(this);
  inner_->setObjectName(QStringLiteral("InnerArea"));
  inner_->setFixedSize(Px(kInnerWidth), Px(kInnerHeight));
  setCentralWidget(inner_);
  const QFont small = SansFont(8.25);
  const QColor buttonFace = palette().color(QPalette::Button);

  text8_ = new QPlainTextEdit(inner_);
  Place(text8_, "Text8", 120, 0, 9855, 1335);
  text8_->setFont(MonoFont(9));
  text8_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetColors(text8_, QPalette::Base, QColor(240, 240, 240), palette().color(QPalette::Text));
  text8_->setAcceptDrops(false);
  text8_->viewport()->setAcceptDrops(false);
  // Every text change runs a whole decode pass. Both setPlainText in OpenFile and the edit block
  // in BreakLines arrive here.
  connect(text8_, &QPlainTextEdit::textChanged, this, &Form1::RunDecodePass);

  frame2_ = new QGroupBox(QStringLiteral("Telemetry"), inner_);
  Place(frame2_, "Frame2", 120, 1440, 9855, 2175);
  frame2_->setFont(SansFont(8.25, true));
  rows_ = std::make_unique<ChannelRows>(frame2_);
  // Each option button is watched so that a right press can select it (see eventFilter).
  for (ChannelIndex i = 0; i < kChannelCount; ++i) rows_->Option1(i)->installEventFilter(this);
  connect(rows_->Group(), &QButtonGroup::idClicked, this, &Form1::SelectChannel);

  frame1_ = new QGroupBox(inner_);
  Place(frame1_, "Frame1", 120, 3720, 9855, 4335);
  chart_ = options_.makeChart(frame1_);
  QWidget* chartWidget = nullptr;
  // Only a QtChartView gives a widget of its own, and so only it is placed in the frame as it is.
  if (auto* qtChart = dynamic_cast<QtChartView*>(chart_.get())) chartWidget = qtChart->Widget();
  // A chart without a widget of its own (a test's fake) gets an empty stand-in in its place.
  if (chartWidget == nullptr) chartWidget = new QWidget(frame1_);
  chartWidget->setParent(frame1_);
  Place(chartWidget, "MSChart2", 120, 240, 9615, 3975);
  chartWidget->setToolTip(QStringLiteral("graphical value"));

  check1_ = new QCheckBox(QStringLiteral("B"), frame1_);
  Place(check1_, "Check1", 9360, 3960, 375, 255);
  check1_->setFont(small);
  check1_->setAutoFillBackground(true);
  SetColors(check1_, QPalette::Window, QColor(240, 240, 240),
            palette().color(QPalette::WindowText));
  check1_->setStyleSheet(QStringLiteral("QCheckBox { spacing: 1px; }"));
  check1_->setChecked(true);
  check1_->raise();  // over the chart's lower right corner
  // Toggling B redraws the chart's type for the channel now selected, with the box's new state.
  connect(check1_, &QCheckBox::clicked, this, [this] {
    options_.plots.chartType(*chart_, Source(), check1_->isChecked(), telemetry_.selectedChannel);
  });

  command1_ = new QPushButton(QStringLiteral("S"), inner_);
  Place(command1_, "Command1", 120, 8160, 495, 255);
  command1_->setFont(small);
  connect(command1_, &QPushButton::clicked, this, &Form1::Capture);

  text7_ = new QLineEdit(inner_);
  Place(text7_, "Text7", 720, 8160, 6495, 255);
  text7_->setFont(small);
  text7_->setFrame(false);
  SetColors(text7_, QPalette::Base, buttonFace, QColor(128, 128, 128));

  text2_ = new QLineEdit(inner_);
  Place(text2_, "Text2", 7680, 8160, 1095, 285);
  text2_->setFont(small);
  text2_->setFrame(false);
  text2_->setReadOnly(true);
  text2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetColors(text2_, QPalette::Base, buttonFace,
            QApplication::palette("QMenu").color(QPalette::WindowText));

  hScroll1_ = new QScrollBar(Qt::Horizontal, inner_);
  Place(hScroll1_, "HScroll1", 8880, 8160, 1095, 375);
  // The browser asks for the frame count each time it needs it, so it follows the records after
  // every pass. A move of the browser shows that record.
  browser_ = new RecordBrowser(
      hScroll1_, text2_, [this] { return int{telemetry_.records.FrameCount()}; },
      [this](int record) { ShowRecord(record); });

  picture2_ = new CaptureSurface(inner_);
  Place(picture2_, "Picture2", 10680, 360, 855, 495);
}

void Form1::BuildMenus() {
  // Menus keep the system's menu font, not the window's bold one.
  QFont menuFont = QApplication::font("QMenuBar");
  // With every property marked resolved, the menu bar's font is not mixed with the window's bold
  // font.
  menuFont.setResolveMask(QFont::AllPropertiesResolved);  // nothing taken from the window
  menuBar()->setFont(menuFont);
  QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  QAction* open = file->addAction(QStringLiteral("Open"));
  open->setObjectName(QStringLiteral("MenuFileOpen"));
  connect(open, &QAction::triggered, this, &Form1::OpenFile);
  QAction* openRecording = file->addAction(QStringLiteral("Open recording..."));
  openRecording->setObjectName(QStringLiteral("MenuFileOpenRecording"));
  connect(openRecording, &QAction::triggered, this, &Form1::OpenRecordingFile);
  QAction* save = file->addAction(QStringLiteral("Save CSV..."));
  save->setObjectName(QStringLiteral("MenuFileSaveCsv"));
  connect(save, &QAction::triggered, this, &Form1::SaveCsv);
  QAction* exit = file->addAction(QStringLiteral("Exit"));
  exit->setObjectName(QStringLiteral("MenuFileExit"));
  connect(exit, &QAction::triggered, this, &Form1::ExitProgram);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
  edit->setObjectName(QStringLiteral("MnuEdit"));
  QAction* breakLines = edit->addAction(QStringLiteral("Break lines at headers"));
  breakLines->setObjectName(QStringLiteral("MenuEditBreakLines"));
  breakLines->setShortcut(kBreakLinesShortcut);
  connect(breakLines, &QAction::triggered, this, &Form1::BreakLines);

  QAction* info = menuBar()->addAction(QStringLiteral("Info"));
  info->setObjectName(QStringLiteral("MnuInfo"));
  connect(info, &QAction::triggered, this, &Form1::ShowInfo);
}

// Start-up, before the window is first shown.
void Form1::Load() {
  ApplyDefaultLayout();
  LoadConfiguration();
  picture2_->SetUp();
  // A log place is made of the log folder and today's short date. An empty logFolder means there
  // is no log, and a null place is passed.
  const DecodeLogPlace logPlace{FileSystemPath(places_.logFolder),
                                options_.shortDate().toStdString()};
  ShowLogPlace(places_.logFolder.isEmpty() ? nullptr : &logPlace);
}

void Form1::LoadConfiguration() {
  const QString path = places_.configFile;
  const ConfigurationFile file = LoadConfigurationFile(FileSystemPath(path));
  const Configuration& configuration = file.settings;
  // A conf.ini that is there but cannot be taken leaves the defaults, and says why.
  if (!file.problem.empty()) {
    text7_->setText(QStringLiteral("%1 not read: %2")
                        .arg(QDir::toNativeSeparators(path), QString::fromStdString(file.problem)));
  }
  imagePath_ = QString::fromStdString(configuration.imagePath);
  // The button's visibility is changed only when conf.ini sets it; otherwise it keeps its default.
  if (configuration.showCaptureButton) command1_->setVisible(*configuration.showCaptureButton);
}

void Form1::RunDecodePass() {
  // The text's storage stays from one pass to the next: a keystroke in a long text then
  // costs no fresh memory for it.
  const QByteArray utf8 = text8_->toPlainText().toUtf8();
  // The text is rewritten with CR LF line breaks into passText_, whose storage is reused.
  WithCrLfLineBreaks(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                     passText_);
  const DecodeLogPlace logPlace{FileSystemPath(places_.logFolder),
                                options_.shortDate().toStdString()};
  // The date is asked again on every pass, so the log place follows the date while the program
  // runs.
  const DecodeLogPlace* log = places_.logFolder.isEmpty() ? nullptr : &logPlace;
  const DecodeSummary summary = DecodeBeaconText(passText_, telemetry_.records, *this, log);
  ShowFramesNotKept(summary.framesNotKept);
  ShowBreakLinesHint(HasHeadersInsideLines(passText_));
  ShowLogPlace(log);
  // toldNoLog_ is never reset, so the dialog appears at most once for the life of the window.
  if (log == nullptr && !toldNoLog_) {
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
}

// Said once in the status line when the number changes, not at every pass; taken away when
// no frame is lost any more and the status line still says it.
void Form1::ShowFramesNotKept(std::size_t framesNotKept) {
  // Example: 3 frames not kept on two passes in a row tells nothing the second time. Going from 3
  // to 0 clears the status line only if it still shows this message.
  if (framesNotKept == framesNotKept_) return;
  framesNotKept_ = framesNotKept;
  if (framesNotKept > 0) {
    framesNotKeptText_ = QString::fromStdString(FramesNotKeptMessage(framesNotKept));
    text7_->setText(framesNotKeptText_);
    return;
  }
  if (text7_->text() == framesNotKeptText_) text7_->clear();
  framesNotKeptText_.clear();
}

// One quiet line in the status box while frames stand inside lines; it goes when they no
// longer do, and never replaces another message.
void Form1::ShowBreakLinesHint(bool show) {
  const QString hint = BreakLinesHint();
  // The hint is written only into an empty status line, so any other message wins over it. It is
  // cleared only when the line still shows the hint itself.
  if (show && text7_->text().isEmpty()) {
    text7_->setText(hint);
  } else if (!show && text7_->text() == hint) {
    text7_->clear();
  }
}

QString Form1::BreakLinesHint() {
  // The shortcut is written in the platform's own notation.
  return QStringLiteral("Frames inside lines: Edit > Break lines at headers (%1)")
      .arg(QKeySequence(kBreakLinesShortcut).toString(QKeySequence::NativeText));
}

// Rewrites the text box with every frame on a line of its own, as one undo step.
void Form1::BreakLines() {
  const std::string text = text8_->toPlainText().toStdString();
  const LineBreakPlan plan = PlanLineBreaks(text);
  // With nothing to break, the text is not touched: this leaves no undo step and starts no pass.
  if (plan.Empty()) return;
  QTextCursor cursor(text8_->document());
  // The replace sits inside an edit block, so it becomes one undo step. The text change then runs
  // a pass.
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(QString::fromStdString(ApplyTextEdits(text, plan.edits)));
  cursor.endEditBlock();
}

// The text box's tool tip names the day's decode log, so the operator can find it.
void Form1::ShowLogPlace(const DecodeLogPlace* logPlace) {
  std::filesystem::path path =
      logPlace != nullptr ? DecodeLogPath(*logPlace) : std::filesystem::path();
  // The first call always sets the tool tip, because it starts empty. After that, the tip is
  // rewritten only when the log's path changes, for example when the date changes.
  if (!text8_->toolTip().isEmpty() && path == shownLogPath_) return;
  shownLogPath_ = std::move(path);
  if (logPlace == nullptr) {
    text8_->setToolTip(NoLogMessage(places_.wantedLogFolder));
  } else {
    const QString file = QString::fromStdString(shownLogPath_.filename().string());
    text8_->setToolTip(QStringLiteral("Every change is written to the decode log %1")
                           .arg(QDir::toNativeSeparators(places_.logFolder + u'/' + file)));
  }
}

void Form1::ApplyDefaultLayout() { rows_->ApplyDefaultLayout(); }

void Form1::ApplyGyroLayout() { rows_->ApplyGyroLayout(); }

// A pass sets the mode label for every frame, nearly always to the text it holds already.
void Form1::SetModeLabel(const std::string& text) {
  QLabel* label = rows_->Label1();
  // The cheap comparison is used only for ASCII text, where Latin-1 and UTF-8 give the same
  // characters. Text with any other character is always set again.
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii &&
      label->text() == QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()))) {
    return;
  }
  label->setText(QString::fromStdString(text));
}

void Form1::RefreshAfterDecode() {
  browser_->Enable();
  browser_->SetLastRecord(telemetry_.records.FrameCount());
  browser_->WriteCounter();
  // After each pass, channel 18 is selected and plotted, and the record at the browser's position
  // is shown.
  SelectChannel(18);
  ShowRecord(browser_->Position());
  options_.plots.channel(*chart_, Source(), 18);
}

void Form1::SelectChannel(ChannelIndex index) {
  telemetry_.selectedChannel = index;
  rows_->Highlight(index);
  // Both keys are asked every time: a query takes back the key's press.
  const bool shift = keyState_->IsNewlyDown(Key::kShift);
  const bool rightButton = keyState_->IsNewlyDown(Key::kRightButton);
  // With Shift or the right button, the three channels 14, 15 and 16 are drawn together, but only
  // when one of them was chosen. For example, index 15 with Shift draws all three, while index 3
  // with Shift leaves the chart as it was.
  if (shift || rightButton) {
    if (index >= 14 && index <= 16) options_.plots.three(*chart_, Source(), 14, 15, 16);
  } else {
    options_.plots.channel(*chart_, Source(), index);
  }
}

void Form1::ShowRecord(int recordNumber) { rows_->ShowRecord(telemetry_.records, recordNumber); }

PlotSource Form1::Source() const {
  // Channel names are read from the option buttons' texts when the plot asks for them, not when
  // the source is made.
  return PlotSource{telemetry_.records, [this](ChannelIndex i) { return Option1(i)->text(); }};
}

void Form1::OpenRecordingFile() { OpenRecording(this, text8_, options_.dialogs); }

void Form1::OpenFile() {
  // When the open is cancelled or fails, the box is left as it was. A successful open replaces the
  // text, which runs a pass.
  if (auto text = OpenBeaconText(this, options_.dialogs)) text8_->setPlainText(*text);
}

void Form1::SaveCsv() { SaveCsvAs(this, options_.dialogs, telemetry_.records); }

void Form1::ShowInfo() { ShowInfoWindow(); }

// The info window is closed first, then every window, and then the event loop is ended.
void Form1::ExitProgram() {
  CloseInfoWindow();
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

void Form1::Capture() {
  // The capture receives today's date and the configured image path.
  CaptureWindow(CaptureContext{inner_, command1_, text7_, picture2_, imagePath_,
                               options_.programFolder, QDate::currentDate()});
}

void Form1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The capture surface is laid over the whole inner area again at each resize.
  picture2_->PlaceOver(inner_->rect());
}

void Form1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The window is centred only on its first show; later shows keep the place the operator chose.
  if (centred_) return;
  centred_ = true;
  // screen() can be null, and then the window is not moved.
  if (const QScreen* display = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(display->availableGeometry().center());
    move(frame.topLeft());
  }
}

// A right click on a channel's option button selects it as a left click does. It acts on the
// press, while the right button is still down, so the click counts as the modifier.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
      // A disabled button's right press is not taken here; it goes on to QMainWindow.
      if (watched == Option1(i) && Option1(i)->isEnabled()) {
        Option1(i)->setChecked(true);
        SelectChannel(i);
        // Returning true consumes the press, so the button does not handle it a second time.
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace kirav
