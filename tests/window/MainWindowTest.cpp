#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "FakeConverter.h"
#include "FakeKeys.h"
#include "Frames.h"
#include "RecordingChart.h"
#include "TempDir.h"
#include "WindowFixture.h"
#include "about/InfoWindow.h"
#include "decoding/Csv.h"
#include "window/BeaconTextEdit.h"
#include "window/DoubtColor.h"
#include "window/MainWindow.h"
#include "window/StatusLine.h"
#include "window/ValueBox.h"

namespace kirav {
namespace {

using test::kMode2Frame;
using test::kMode4Frame;
using test::kMode8Frame;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Lines as a Qt text box holds them: joined with LF.
QString Lines(std::initializer_list<std::string> lines) {
  QString text;
  for (const auto& line : lines) {
    if (!text.isEmpty()) text += '\n';
    text += Q(line);
  }
  return text;
}

// Where a click on a radio button lands on its round indicator.
QPoint IndicatorCentre(QRadioButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  return button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button).center();
}

class MainWindowTest : public test::WindowFixture {
 protected:
  MainWindowTest() {
    options.makeChart = [this](QWidget*) {
      auto fake = std::make_unique<RecordingChart>();
      chart = fake.get();
      return fake;
    };
    options.keys = &keys;
    // The plots the window asks for, as "one 5 Switch 3.3V" or "three 141516" (with
    // " (lines)" when the bars box is unticked); they describe nothing to draw.
    options.plots.channel = [this](const PlotSource& source, ChannelIndex c, PlotKind kind) {
      plots.push_back("one " + std::to_string(c) + " " + source.caption(c).toStdString() +
                      KindNote(kind));
      return std::optional<PlotDescription>();
    };
    options.plots.three = [this](const PlotSource&, ChannelIndex a, ChannelIndex b, ChannelIndex c,
                                 PlotKind kind) {
      plots.push_back("three " + std::to_string(a) + std::to_string(b) + std::to_string(c) +
                      KindNote(kind));
      return std::optional<PlotDescription>();
    };
    options.dialogs.openPath = [this](QWidget*) { return chosenPath; };
    options.dialogs.savePath = [this](QWidget*) { return chosenPath; };
    options.dialogs.showError = [this](QWidget*, const QString&, const QString& message) {
      errors.push_back(message);
    };
  }

  static std::string KindNote(PlotKind kind) { return kind == PlotKind::kLines ? " (lines)" : ""; }

  // The value boxes of channels 0 to 18, joined with "|".
  std::string Values() {
    std::string out;
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
      if (i > 0) out += '|';
      out += Window().valueBox(i)->text().toStdString();
    }
    return out;
  }

  std::vector<ChannelIndex> Highlighted() {
    std::vector<ChannelIndex> out;
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
      const QColor color = Window().valueBox(i)->palette().color(QPalette::Base);
      if (color == kHighlightColor)
        out.push_back(i);
      else
        EXPECT_EQ(color, kValueBoxColor) << i;
    }
    return out;
  }

  test::FakeKeys keys;
  RecordingChart* chart = nullptr;
  std::vector<std::string> plots;
  QString chosenPath;
  std::vector<QString> errors;
};

const char kRecord1[] =
    "74565|True|False|True|False|True|False|True|3|1|0|2|5|8.00|-100.00|4.00|-0.01|25.00|3.30";
// A mode-4 frame carries no channels 17 and 18, a mode-8 frame only channels 0 to 3: their
// boxes stay empty.
const char kRecord2[] =
    "74565|True|False|True|False|True|False|True|3|1|0|2|5|8.00|-1.00|1.00|3.30||";
const char kRecord3[] = "74565|165|1024|3.300|||||||||||||||";
const char kEmptyRecord[] = "||||||||||||||||||";

TEST_F(MainWindowTest, OpensWithDefaultRowsAndNothingDecoded) {
  MainWindow& w = Window();
  EXPECT_EQ(w.windowTitle(), "KIRAV CW Telemetry Decoder (QB8XR)");
  EXPECT_EQ(w.centralWidget()->size(), QSize(669, 574));
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(w.windowIcon().isNull());

  for (ChannelIndex i = 0; i < kChannelCount; ++i) {
    EXPECT_EQ(w.channelButton(i)->text().toStdString(), kDefaultCaptions[std::size_t(i)]);
    EXPECT_EQ(w.unitLabel(i)->text().toStdString(), kDefaultUnits[std::size_t(i)]);
    EXPECT_FALSE(w.channelButton(i)->isChecked());
    EXPECT_TRUE(w.valueBox(i)->text().isEmpty());
    EXPECT_TRUE(w.valueBox(i)->isReadOnly());
  }
  EXPECT_EQ(w.selectedChannel(), 0);
  EXPECT_FALSE(w.recordScroll()->isEnabled());
  EXPECT_EQ(w.recordScroll()->value(), 1);
  EXPECT_TRUE(w.recordCounter()->text().isEmpty());
  EXPECT_TRUE(w.modeLabel()->text().isEmpty());
  EXPECT_TRUE(w.barsBox()->isChecked());
  EXPECT_TRUE(plots.empty());

  // A few places: twips of the form at 15 a pixel.
  EXPECT_EQ(w.beaconText()->geometry(), QRect(8, 0, 657, 89));
  EXPECT_EQ(w.channelButton(13)->geometry(), QRect(440, 24, 121, 17));
  EXPECT_EQ(w.valueBox(18)->geometry(), QRect(352, 120, 41, 19));
  EXPECT_EQ(w.unitLabel(16)->geometry(), QRect(616, 72, 33, 17));
  EXPECT_EQ(w.recordScroll()->geometry(), QRect(592, 544, 73, 25));
  EXPECT_EQ(w.findChild<QWidget*>("chart")->geometry(), QRect(8, 16, 641, 265));
  EXPECT_EQ(w.findChild<QWidget*>("chart")->toolTip(), "graphical value");
  EXPECT_EQ(w.barsBox()->geometry(), QRect(624, 264, 25, 17));

  // The capture surface stays hidden and follows the inner area.
  auto* captureSurface = w.findChild<QWidget*>("captureSurface");
  EXPECT_TRUE(captureSurface->isHidden());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(captureSurface->isHidden());
  EXPECT_EQ(captureSurface->geometry(), QRect(0, 0, 669, 574));
}

TEST_F(MainWindowTest, PastedFramesShowTheirValuesCaptionsAndCounter) {
  // Text copied from a decoder running elsewhere comes with CR LF line breaks.
  Paste(Q(test::CrLf({"0815 CQ CQ", Q(kMode2Frame).toLower().toStdString(), "", kMode4Frame,
                      "QZ7KTRKIR", kMode8Frame})));
  MainWindow& w = Window();

  EXPECT_EQ(w.records().FrameCount(), 3);
  EXPECT_TRUE(w.recordScroll()->isEnabled());
  EXPECT_EQ(w.recordScroll()->maximum(), 3);
  EXPECT_EQ(w.recordCounter()->text(), "#1 / 3");
  EXPECT_EQ(Values(), kRecord1);
  // Record 1 came from a mode-2 frame and shows under its layout, although the text ends
  // with a mode-4 frame.
  EXPECT_EQ(w.modeLabel()->text(), "Mode (2)");
  EXPECT_EQ(w.channelButton(14)->text(), "Battery Curr");

  // Channel 18 is selected, highlighted and plotted.
  EXPECT_EQ(w.selectedChannel(), 18);
  EXPECT_TRUE(w.channelButton(18)->isChecked());
  EXPECT_EQ(Highlighted(), std::vector<ChannelIndex>{18});
  ASSERT_FALSE(plots.empty());
  EXPECT_EQ(plots.back(), "one 18 Reg 5V Temp 2");

  // The decode log holds the text with CR LF line breaks, once the edits have settled.
  w.SettleDecodeLog();
  EXPECT_EQ(test::ReadFile(dir.path() / "kirav_12112024.txt"),
            test::CrLf({"0815 CQ CQ", Q(kMode2Frame).toLower().toStdString(), "", kMode4Frame,
                        "QZ7KTRKIR", kMode8Frame}) +
                "\r\n");
}

// Each record shows under the captions, units and formats of its own frame's mode, whatever
// frame the text ends with; the rows of channels its mode does not carry are hidden.
TEST_F(MainWindowTest, EachRecordShowsUnderItsOwnModesLayout) {
  std::string modeSix = kMode2Frame;
  modeSix.replace(kBeaconHeader.size(), 2, "06");  // a mode without a layout: nothing written
  struct Case {
    const char* label;
    const char* caption14;
    const char* unit14;
    const char* caption1;
    std::vector<ChannelIndex> hidden;
    const char* values;
  };
  const Case cases[] = {
      {"Mode (2)", "Battery Curr", "mA", "Switch FSK", {}, kRecord1},
      {"Mode (4)", "Gyro X", "deg/s", "Switch FSK", {17, 18}, kRecord2},
      {"Mode (8)",
       nullptr,
       "",
       "Status Byte",
       {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
       kRecord3},
      // Under the layout of the text's end (its last mode-2 or mode-4 frame), boxes empty.
      {"Mode (6)", "Gyro X", "deg/s", "Switch FSK", {17, 18}, kEmptyRecord},
  };
  // The text ends with a mode-4 frame.
  MainWindow& w = Window();
  w.beaconText()->setPlainText(
      Lines({kMode2Frame, kMode4Frame, kMode8Frame, modeSix, kMode4Frame}));
  for (int record = 1; record <= 4; ++record) {
    const Case& c = cases[static_cast<std::size_t>(record - 1)];
    SCOPED_TRACE(c.label);
    w.recordScroll()->setValue(record);
    EXPECT_EQ(w.modeLabel()->text(), c.label);
    if (c.caption14 != nullptr) {
      EXPECT_EQ(w.channelButton(14)->text(), c.caption14);
    }
    EXPECT_EQ(w.unitLabel(14)->text(), c.unit14);
    EXPECT_EQ(w.channelButton(1)->text(), c.caption1);
    std::vector<ChannelIndex> hidden;
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
      EXPECT_EQ(w.channelButton(i)->isHidden(), w.valueBox(i)->isHidden()) << i;
      if (!w.channelButton(i)->isHidden()) continue;
      hidden.push_back(i);
      EXPECT_TRUE(w.unitLabel(i)->text().isEmpty()) << i;
    }
    EXPECT_EQ(hidden, c.hidden);
    EXPECT_EQ(Values(), c.values);
  }

  // A text without frames shows the layout and label its pass left, with empty boxes; a
  // mode-2 frame at the text's end brings the default layout back.
  w.beaconText()->setPlainText("CQ CQ");
  EXPECT_EQ(w.channelButton(14)->text(), "Gyro X");
  EXPECT_EQ(w.modeLabel()->text(), "Mode (4)");
  EXPECT_EQ(Values(), kEmptyRecord);
  w.beaconText()->setPlainText(Lines({kMode4Frame, kMode2Frame}));
  w.beaconText()->setPlainText("CQ CQ");
  EXPECT_EQ(w.modeLabel()->text(), "Mode (2)");
  for (ChannelIndex i = 0; i < kChannelCount; ++i) {
    EXPECT_EQ(w.channelButton(i)->text().toStdString(), kDefaultCaptions[std::size_t(i)]);
    EXPECT_EQ(w.unitLabel(i)->text().toStdString(), kDefaultUnits[std::size_t(i)]);
    EXPECT_FALSE(w.channelButton(i)->isHidden());
    EXPECT_FALSE(w.valueBox(i)->isHidden());
  }
}

TEST_F(MainWindowTest, BrowsingShowsTheRecordAtThePosition) {
  MainWindow& w = Window();
  w.beaconText()->setPlainText(Lines({kMode2Frame, kMode4Frame, kMode8Frame}));
  QScrollBar* bar = w.recordScroll();

  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);  // a click in the track: one record
  EXPECT_EQ(w.recordCounter()->text(), "#2 / 3");
  EXPECT_EQ(Values(), kRecord2);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(w.recordCounter()->text(), "#3 / 3");
  EXPECT_EQ(Values(), kRecord3);

  // Nothing follows a drag of the thumb until it is let go.
  bar->setSliderDown(true);
  bar->setSliderPosition(1);
  EXPECT_EQ(w.recordCounter()->text(), "#3 / 3");
  EXPECT_EQ(Values(), kRecord3);
  bar->setSliderDown(false);
  EXPECT_EQ(w.recordCounter()->text(), "#1 / 3");
  EXPECT_EQ(Values(), kRecord1);

  // Past the hundredth frame the bar goes on, and so do the records.
  std::string many;
  for (int i = 0; i < 130; ++i) many += (i == 100 ? kMode4Frame : kMode2Frame) + "\n";
  w.beaconText()->setPlainText(Q(many));
  bar->setValue(101);
  EXPECT_EQ(w.recordCounter()->text(), "#101 / 130");
  EXPECT_EQ(Values(), kRecord2);

  // A later pass with fewer frames moves the position back within them.
  bar->setValue(3);
  w.beaconText()->setPlainText(Q(kMode4Frame));
  EXPECT_EQ(bar->value(), 1);
  EXPECT_EQ(w.recordCounter()->text(), "#1 / 1");
  EXPECT_EQ(Values(), kRecord2);
}

TEST_F(MainWindowTest, PassWithoutFramesShowsNoRecord) {
  MainWindow& w = Window();
  w.beaconText()->setPlainText("0815 CQ CQ de QB8XR\nQZ7KTRKIR");
  EXPECT_TRUE(w.recordScroll()->isEnabled());
  EXPECT_EQ(w.recordScroll()->value(), 1);
  EXPECT_EQ(w.recordCounter()->text(), "");
  EXPECT_EQ(Values(), kEmptyRecord);
  EXPECT_TRUE(w.channelButton(18)->isChecked());
  EXPECT_EQ(Highlighted(), std::vector<ChannelIndex>{18});
  // Channel 18 is plotted once a pass.
  EXPECT_EQ(plots, (std::vector<std::string>{"one 18 Reg 5V Temp 2"}));

  // After frames, emptying the text empties the counter and the boxes again.
  w.beaconText()->setPlainText(Q(kMode2Frame));
  w.beaconText()->clear();
  EXPECT_EQ(w.recordCounter()->text(), "");
  EXPECT_EQ(Values(), kEmptyRecord);
}

TEST_F(MainWindowTest, ClickSelectsAndTheModifierPlotsThreeChannels) {
  struct Case {
    ChannelIndex channel;
    std::vector<Key> pressedBefore;  // and still down at the click
    Qt::MouseButton button;
    const char* plot;  // nullptr: the chart keeps what it shows
  };
  const Case cases[] = {
      {5, {}, Qt::LeftButton, "one 5 Switch 3.3V"},
      {5, {Key::kShift}, Qt::LeftButton, nullptr},
      {15, {Key::kShift}, Qt::LeftButton, "three 141516"},
      {14, {Key::kRightButton}, Qt::LeftButton, "three 141516"},
      {16, {Key::kShift, Key::kRightButton}, Qt::LeftButton, "three 141516"},
      {16, {}, Qt::LeftButton, "one 16 Batt Temp 2"},
      // A right click selects too; with its button newly down it is the modifier.
      {16, {Key::kRightButton}, Qt::RightButton, "three 141516"},
      {3, {Key::kRightButton}, Qt::RightButton, nullptr},
      {3, {}, Qt::RightButton, "one 3 Switch CAM"},
  };
  MainWindow& w = Window();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  for (const Case& c : cases) {
    for (Key key : c.pressedBefore) keys.Press(key);
    plots.clear();
    QTest::mouseClick(w.channelButton(c.channel), c.button, {},
                      IndicatorCentre(w.channelButton(c.channel)));
    for (Key key : c.pressedBefore) keys.Release(key);

    SCOPED_TRACE(c.channel);
    EXPECT_EQ(w.selectedChannel(), c.channel);
    EXPECT_TRUE(w.channelButton(c.channel)->isChecked());
    EXPECT_EQ(Highlighted(), std::vector<ChannelIndex>{c.channel});
    EXPECT_EQ(plots, c.plot ? std::vector<std::string>{c.plot} : std::vector<std::string>{});
  }

  // Shift held through a second click counts only for the first.
  keys.Press(Key::kShift);
  plots.clear();
  w.SelectChannel(15);
  w.SelectChannel(15);
  EXPECT_EQ(plots, (std::vector<std::string>{"three 141516", "one 15 Batt Temp 1"}));
}

// The real keyboard and mouse, with events that come in through the window as the system's do.
TEST_F(MainWindowTest, SystemKeysCountPressesThatReachTheWindow) {
  options.keys = nullptr;
  MainWindow& w = Window();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QWindow* handle = w.windowHandle();
  const auto click = [&](ChannelIndex channel, Qt::MouseButton button,
                         Qt::KeyboardModifiers modifiers) {
    QRadioButton* option = w.channelButton(channel);
    const QPoint at = option->mapTo(&w, IndicatorCentre(option));
    QTest::mousePress(handle, button, modifiers, at);
    QTest::mouseRelease(handle, button, modifiers, at);
  };

  QTest::keyPress(handle, Qt::Key_Shift, Qt::ShiftModifier);
  click(15, Qt::LeftButton, Qt::ShiftModifier);
  click(14, Qt::LeftButton, Qt::ShiftModifier);  // Shift still held: no new press
  QTest::keyRelease(handle, Qt::Key_Shift);
  click(16, Qt::RightButton, {});
  EXPECT_EQ(plots,
            (std::vector<std::string>{"three 141516", "one 14 Battery Curr", "three 141516"}));
  EXPECT_TRUE(w.channelButton(16)->isChecked());
}

TEST_F(MainWindowTest, BarsBoxRedrawsTheSelectedChannel) {
  MainWindow& w = Window();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::mouseClick(w.barsBox(), Qt::LeftButton);
  EXPECT_EQ(plots, std::vector<std::string>{"one 0 Satellite Time (lines)"});
  w.beaconText()->setPlainText(Q(kMode2Frame));
  plots.clear();
  QTest::mouseClick(w.barsBox(), Qt::LeftButton);
  EXPECT_EQ(plots, std::vector<std::string>{"one 18 Reg 5V Temp 2"});
}

// Without the recording plots the window's own chart receives them.
TEST_F(MainWindowTest, PlotsDrawIntoTheWindowsChart) {
  options.plots = {};
  MainWindow& w = Window();
  ASSERT_NE(chart, nullptr);
  w.barsBox()->click();
  ASSERT_EQ(chart->drawn.size(), 1u);
  EXPECT_EQ(chart->drawn[0].kind, PlotKind::kLines);
  ASSERT_EQ(chart->drawn[0].series.size(), 1u);
  EXPECT_EQ(chart->drawn[0].series[0].legend, "Satellite Time");
}

TEST_F(MainWindowTest, OpenReplacesTheTextInOnePass) {
  MainWindow& w = Window();
  const std::string content = test::CrLf({"12:00:01 CQ", kMode2Frame, kMode8Frame, ""});
  test::WriteFile(dir.path() / "beacon.txt", content);
  QSignalSpy changes(w.beaconText(), &QPlainTextEdit::textChanged);
  chosenPath = Q((dir.path() / "beacon.txt").string());
  w.findChild<QAction*>("menuFileOpen")->trigger();
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(w.beaconText()->toPlainText(), Lines({"12:00:01 CQ", kMode2Frame, kMode8Frame, ""}));
  EXPECT_EQ(w.recordCounter()->text(), "#1 / 2");
  EXPECT_TRUE(errors.empty());

  // Cancelling the dialog, or a file that cannot be read, leaves the text as it is.
  const QString before = w.beaconText()->toPlainText();
  for (const QString& path :
       {QString(), Q((dir.path() / "missing.txt").string()), Q(dir.path().string())}) {
    chosenPath = path;
    errors.clear();
    w.OpenFile();
    EXPECT_EQ(w.beaconText()->toPlainText(), before);
    if (path.isEmpty()) {
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_TRUE(errors[0].contains(path)) << errors[0].toStdString();
    }
  }
  EXPECT_EQ(changes.count(), 1);
}

std::string RunDecoder(const std::filesystem::path& input) {
  const std::filesystem::path output = input.parent_path() / "decoder.csv";
  const std::string command =
      std::string(KIRAV_DECODE_EXE) + " " + input.string() + " >" + output.string();
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return test::ReadFile(output);
}

// The box lays out a line whole whenever it draws it: a line of megabytes would hold the
// window for minutes. A line longer than the box takes is refused on Open and on paste, and
// the operator told why; a line of the bound goes in.
TEST_F(MainWindowTest, ALineLongerThanTheBoxTakesIsRefusedOnOpenAndPaste) {
  MainWindow& w = Window();
  w.beaconText()->setPlainText(Q(kMode2Frame));
  const std::string longest(static_cast<std::size_t>(kMaxLineLength), 'E');
  const std::string tooLong = longest + "E";
  test::WriteFile(dir.path() / "long.txt", "CQ\r\n" + tooLong + "\r\n");
  chosenPath = Q((dir.path() / "long.txt").string());
  w.OpenFile();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains("131073 characters")) << errors[0].toStdString();
  EXPECT_EQ(w.beaconText()->toPlainText(), Q(kMode2Frame));

  QApplication::clipboard()->setText(Q(tooLong));
  w.beaconText()->paste();
  EXPECT_EQ(w.beaconText()->toPlainText(), Q(kMode2Frame));
  EXPECT_TRUE(w.statusLine()->text().startsWith("Not pasted. Its longest line has 131073"))
      << w.statusLine()->text().toStdString();

  test::WriteFile(dir.path() / "long.txt", longest + "\n" + kMode2Frame);
  errors.clear();
  w.OpenFile();
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(w.records().FrameCount(), 1);

  struct Case {
    const char* text;
    qsizetype longest;
  };
  const Case cases[] = {{"", 0}, {"abc", 3}, {"ab\r\nabcd\r\n", 4}, {"a\rabc", 3}, {"ab\n\nx", 2}};
  for (const Case& c : cases) EXPECT_EQ(LongestLineLength(QString(c.text)), c.longest) << c.text;
}

TEST_F(MainWindowTest, SaveCsvWritesWhatTheCommandLineDecoderPrints) {
  MainWindow& w = Window();
  const std::string content = test::CrLf({kMode2Frame, kMode4Frame, "QZ7KTRKIRAV", kMode8Frame});
  test::WriteFile(dir.path() / "beacon.txt", content);
  w.beaconText()->setPlainText(Q(content));

  chosenPath = Q((dir.path() / "records.csv").string());
  test::WriteFile(dir.path() / "records.csv", "old");
  w.findChild<QAction*>("menuFileSaveCsv")->trigger();
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(test::ReadFile(dir.path() / "records.csv"), RunDecoder(dir.path() / "beacon.txt"));

  // A failure says why and leaves nothing behind.
  const auto filesBefore = std::distance(std::filesystem::directory_iterator(dir.path()), {});
  chosenPath = Q((dir.path() / "missing" / "records.csv").string());
  w.SaveCsv();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains("No such file")) << errors[0].toStdString();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), filesBefore);
}

// With the default options every file action reaches the system's dialog (each is cancelled
// here as it opens).
class DefaultDialogsTest : public test::WindowFixture {};

TEST_F(DefaultDialogsTest, EveryFileActionReachesItsDialog) {
  MainWindow& w = Window();
  w.show();
  QStringList opened;
  QTimer dismiss;
  QObject::connect(&dismiss, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      opened << dialog->windowTitle();
      dialog->reject();
    }
  });
  dismiss.start(20);
  for (const char* name : {"menuFileOpen", "menuFileOpenRecording", "menuFileOpenIqRecording",
                           "menuFileSaveCsv", "menuFileFollow"}) {
    QAction* action = w.findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  EXPECT_EQ(opened,
            (QStringList{"Open", "Open recording", "Open IQ recording", "Save CSV", "Open"}));
  EXPECT_FALSE(w.IsFollowing());
}

TEST_F(MainWindowTest, MenusAndExit) {
  MainWindow& w = Window();
  QStringList entries;
  for (QAction* action : w.menuBar()->actions()) entries << action->text();
  EXPECT_EQ(entries, (QStringList{"File", "Edit", "Info"}));
  QStringList items;
  for (QAction* action : w.findChild<QMenu*>("menuFile")->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"Open", "Open recording...", "Open IQ recording...", "Save CSV...",
                                "Follow...", "Stop following", "Listen...", "Exit"}));

  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.findChild<QAction*>("menuFileExit")->trigger();
  EXPECT_FALSE(w.isVisible());
}

// Start-up reads conf.ini from the program folder; the capture button and the About window are
// reached from the window.
TEST_F(MainWindowTest, StartUpReadsConfIniBesideTheProgram) {
  test::WriteFile(dir.path() / "conf.ini", "screenshot = no\r\nIMAGE_PATH=/tmp/Shots/\r\n");
  MainWindow& w = Window();
  EXPECT_TRUE(w.captureButton()->isHidden());
  EXPECT_EQ(w.ImagePath(), "/tmp/Shots/");
}

TEST_F(MainWindowTest, CaptureButtonSavesThePictureAndStartsTheConverter) {
  const auto shots = dir.path() / "shot pictures";
  std::filesystem::create_directory(shots);
  test::WriteFile(dir.path() / "conf.ini", "IMAGE_PATH=" + shots.string() + "/\n");
  const test::FakeConverter converter(dir.path());

  MainWindow& w = Window();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::mouseClick(w.captureButton(), Qt::LeftButton);

  const QString name = "kirav_" + QDate::currentDate().toString("ddMMyyyy");
  const QString folder = Q(shots.string()) + "/";
  EXPECT_EQ(w.statusLine()->text(), folder + name + ".png converted and saved");
  EXPECT_TRUE(w.captureButton()->isVisible());
  const QImage picture(folder + name + ".bmp");
  EXPECT_EQ(picture.size(), QSize(669, 574));
  EXPECT_TRUE(converter.WaitUntilStarted());
}

TEST_F(MainWindowTest, InfoOpensOneAboutWindowAndExitClosesIt) {
  MainWindow& w = Window();
  w.show();
  w.findChild<QAction*>("menuInfo")->trigger();
  QWidget* about = InfoWindow();
  ASSERT_NE(about, nullptr);
  w.findChild<QAction*>("menuInfo")->trigger();
  EXPECT_EQ(InfoWindow(), about);
  EXPECT_EQ(about->parentWidget(), nullptr);

  w.findChild<QAction*>("menuFileExit")->trigger();
  EXPECT_EQ(InfoWindow(), nullptr);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, BreakLinesAtHeadersIsOneUndoStepAndTheHintPointsAtIt) {
  MainWindow& w = Window();
  const QString onePass = Q("VVV DE QB8XR " + kMode2Frame + " " + kMode4Frame + " K");
  w.beaconText()->setPlainText(onePass);
  EXPECT_EQ(w.records().FrameCount(), 0);
  // The hint is judged once the edits have settled, as the decode log is written.
  w.SettleDecodeLog();
  EXPECT_EQ(w.statusLine()->text(), MainWindow::BreakLinesHint());
  EXPECT_TRUE(w.statusLine()->text().contains("Break lines at headers"));

  QAction* action = w.findChild<QAction*>("menuEditBreakLines");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), "Break lines at headers");
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
  action->trigger();
  EXPECT_EQ(w.beaconText()->toPlainText(), Lines({"VVV DE QB8XR", kMode2Frame, kMode4Frame, "K"}));
  EXPECT_EQ(w.records().FrameCount(), 2);
  EXPECT_EQ(Values(), kRecord1);
  w.SettleDecodeLog();
  EXPECT_EQ(w.statusLine()->text(), "");

  w.beaconText()->undo();
  EXPECT_EQ(w.beaconText()->toPlainText(), onePass);
  w.SettleDecodeLog();
  EXPECT_EQ(w.statusLine()->text(), MainWindow::BreakLinesHint());

  // The hint never replaces another message in the status box.
  w.Status().Show(StatusLine::Source::kCapture, "picture saved");
  w.beaconText()->setPlainText(onePass + " ");
  w.SettleDecodeLog();
  EXPECT_EQ(w.statusLine()->text(), "picture saved");
}

TEST_F(MainWindowTest, DoubtfulValuesShowInTheirColourWithWhatWasReceived) {
  MainWindow& w = Window();
  std::string frame = kMode2Frame;
  frame.replace(frame.find("FF9C"), 4, "FF9G");
  w.beaconText()->setPlainText(Q(frame));
  EXPECT_EQ(w.valueBox(14)->palette().color(QPalette::Text), kDoubtfulColor);
  EXPECT_EQ(w.valueBox(14)->toolTip(), "Doubtful: received \"FF9G\"");
  EXPECT_NE(w.valueBox(13)->palette().color(QPalette::Text), kDoubtfulColor);
  EXPECT_EQ(w.valueBox(13)->toolTip(), "");
  // A sure record after it looks sure again.
  w.beaconText()->setPlainText(Q(kMode2Frame));
  EXPECT_NE(w.valueBox(14)->palette().color(QPalette::Text), kDoubtfulColor);
  EXPECT_EQ(w.valueBox(14)->toolTip(), "");
}

// A value too wide for its box shows its sign and leading digits, and the whole of it in the
// tool tip. The counter is wide enough for the count's limit.
TEST_F(MainWindowTest, BoxesShowTheStartOfTextsTooWideAndTheWholeInTheToolTip) {
  MainWindow& w = Window();
  std::string frame = kMode2Frame;
  frame.replace(frame.find("00012345"), 8, "12345678");  // 305419896 s
  frame.replace(frame.find("FF9C"), 4, "FC18");          // -1000 mA
  w.beaconText()->setPlainText(Q(frame));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  struct Case {
    QLineEdit* box;
    QString text;
  };
  const Case cases[] = {{w.valueBox(0), "305419896"}, {w.valueBox(14), "-1000.00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.box->text(), c.text);
    EXPECT_EQ(c.box->cursorPosition(), 0);
    EXPECT_LT(c.box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), c.box->width() / 4)
        << c.text.toStdString();
    EXPECT_EQ(c.box->toolTip(), c.text);
  }
  EXPECT_EQ(w.valueBox(13)->toolTip(), "");  // 8.00 fits

  std::string many;
  for (int i = 0; i < RecordTable::kMaxFrameCount; ++i) many += kMode8Frame + "\n";
  w.beaconText()->setPlainText(Q(many));
  w.recordScroll()->setValue(RecordTable::kMaxFrameCount);
  QApplication::processEvents();
  EXPECT_EQ(w.recordCounter()->text(), "#32767 / 32767");
  // The largest count fits whole.
  EXPECT_TRUE(TextFits(*w.recordCounter(), w.recordCounter()->text()));
  EXPECT_EQ(w.recordCounter()->toolTip(), "");
}

}  // namespace
}  // namespace kirav
