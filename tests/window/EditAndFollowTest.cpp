// What the window shows after any edit equals a fresh pass of its text; the decode log holds
// the text once settled; a followed file flows into the text box.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <cstring>
#include <fstream>
#include <random>

#include "Frames.h"
#include "RecordingChart.h"
#include "TempDir.h"
#include "WindowFixture.h"
#include "decoding/BeaconDecoder.h"
#include "window/MainWindow.h"

namespace kirav {
namespace {

class EditAndFollowTest : public test::WindowFixture {
 protected:
  EditAndFollowTest() {
    options.makeChart = [](QWidget*) { return std::make_unique<RecordingChart>(); };
    options.plots.channel = [this](const PlotSource&, ChannelIndex, PlotKind) {
      ++plots;
      return std::optional<PlotDescription>();
    };
  }

  // The window against a fresh pass of the text it holds: records, frame count, and the mode
  // label of the record shown (of the text's end when there is none).
  void ExpectSameAsFreshPass(const std::string& step) {
    const std::string text = Window().beaconText()->toPlainText().toStdString();
    RecordTable fresh;
    const DecodeResult result = DecodeBeaconText(text, fresh);
    const RecordTable& shown = Window().records();
    ASSERT_EQ(shown.FrameCount(), fresh.FrameCount()) << step;
    for (int r = 1; r <= fresh.Size(); ++r) {
      ASSERT_EQ(std::memcmp(shown.Record(r)->values.data(), fresh.Record(r)->values.data(),
                            sizeof(TelemetryRecord::values)),
                0)
          << step << ", record " << r;
      ASSERT_EQ(shown.Record(r)->doubtful, fresh.Record(r)->doubtful) << step << ", record " << r;
    }
    const int shownRecord = Window().recordScroll()->value();
    if (fresh.FrameCount() > 0) {
      const LayoutChoice ofRecord{ChannelLayout::kDefault, fresh.Record(shownRecord)->mode};
      EXPECT_EQ(Window().modeLabel()->text().toStdString(), ModeLabel(ofRecord)) << step;
    } else if (result.layout) {
      EXPECT_EQ(Window().modeLabel()->text().toStdString(), ModeLabel(*result.layout)) << step;
    }
  }

  int plots = 0;
};

std::string Frame(int i) {
  std::string frame = i % 3 == 0 ? test::kMode4Frame : test::kMode2Frame;
  char time[9];
  std::snprintf(time, sizeof time, "%08X", 100 + 30 * i);
  frame.replace(13, 8, time);
  return frame;
}

TEST_F(EditAndFollowTest, RandomEditsUndoAndRedoShowWhatAFreshPassShows) {
  std::string start;
  for (int i = 0; i < 300; ++i) start += Frame(i) + (i % 7 == 0 ? "\n             ?\n" : "\n");
  Window().beaconText()->setPlainText(QString::fromStdString(start));
  ExpectSameAsFreshPass("start");
  EXPECT_EQ(plots, 1);  // one plot for one edit

  std::mt19937 random(7);
  auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const QString pieces[] = {"\n",
                            " ",
                            "?",
                            "0",
                            "QZ7KTRKIRAV",
                            QString::fromStdString(Frame(5) + "\n"),
                            QString(QChar::Nbsp),
                            "\xC3\xA9"};
  QTextDocument* document = Window().beaconText()->document();
  for (int e = 0; e < 300; ++e) {
    QTextCursor cursor(document);
    const int size = document->characterCount() - 1;
    cursor.setPosition(pick(size + 1));
    switch (pick(6)) {
      case 0:
      case 1:
        cursor.insertText(pieces[pick(std::size(pieces))]);
        break;
      case 2:
        cursor.setPosition(std::min(size, cursor.position() + pick(200)), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        break;
      case 3:
        document->undo();
        break;
      case 4:
        document->redo();
        break;
      default:
        cursor.setPosition(std::min(size, cursor.position() + pick(80)), QTextCursor::KeepAnchor);
        cursor.insertText(pieces[pick(std::size(pieces))]);
        break;
    }
    ExpectSameAsFreshPass("edit " + std::to_string(e));
    if (HasFatalFailure()) return;
  }
  // The log holds the settled text.
  Window().SettleDecodeLog();
  EXPECT_EQ(LogText(),
            WithCrLfLineBreaks(Window().beaconText()->toPlainText().toStdString()) + "\r\n");
}

TEST_F(EditAndFollowTest, TheLogHoldsTheLastEditAlsoWhenTheWindowClosesRightAfterIt) {
  Window().beaconText()->setPlainText(QString::fromStdString(test::kMode2Frame));
  Window().beaconText()->moveCursor(QTextCursor::End);
  Window().beaconText()->insertPlainText("\nlast words");
  window.reset();
  EXPECT_EQ(LogText(), test::kMode2Frame + "\r\nlast words\r\n");
}

void AppendToFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

TEST_F(EditAndFollowTest, AFollowedFileFlowsIntoTheTextBox) {
  const auto log = dir.path() / "decoder.log";
  test::WriteFile(log, "noise\n" + Frame(1) + "\n");
  MainWindow& w = Window();
  w.beaconText()->setPlainText("what was there before");
  w.FollowPath(QString::fromStdString(log.string()));
  EXPECT_TRUE(w.IsFollowing());
  EXPECT_EQ(w.beaconText()->toPlainText().toStdString(), "noise\n" + Frame(1) + "\n");
  EXPECT_EQ(w.records().FrameCount(), 1);

  // Appended text arrives; the newest record shows.
  AppendToFile(log, Frame(2) + "\n" + Frame(3));
  w.PollFollowedFile();
  EXPECT_EQ(w.records().FrameCount(), 3);
  EXPECT_EQ(w.recordScroll()->value(), 3);
  EXPECT_EQ(w.recordCounter()->text(), "#3 / 3");
  ExpectSameAsFreshPass("appended");
  // A character cut between two reads goes in whole; it makes the file UTF-8.
  AppendToFile(log, "\n\xC3");
  w.PollFollowedFile();
  AppendToFile(log, "\xA9\n");
  w.PollFollowedFile();
  EXPECT_TRUE(w.beaconText()->toPlainText().endsWith(QStringLiteral("\n\u00E9\n")))
      << w.beaconText()->toPlainText().right(12).toStdString();
  // A frame, then binary junk.
  AppendToFile(log, Frame(4) + std::string("\n\0\xFF\xFE junk\n", 10));
  w.PollFollowedFile();
  EXPECT_EQ(w.records().FrameCount(), 4);
  ExpectSameAsFreshPass("junk");

  // Truncated: it starts over.
  test::WriteFile(log, Frame(9) + "\n");
  w.PollFollowedFile();
  EXPECT_EQ(w.beaconText()->toPlainText().toStdString(), Frame(9) + "\n");
  EXPECT_EQ(w.records().FrameCount(), 1);

  // Gone: the text stays, and the status line says so; made again: it starts over.
  std::filesystem::remove(log);
  w.PollFollowedFile();
  EXPECT_EQ(w.beaconText()->toPlainText().toStdString(), Frame(9) + "\n");
  EXPECT_TRUE(w.statusLine()->text().contains("is gone")) << w.statusLine()->text().toStdString();
  test::WriteFile(log, Frame(10) + "\n" + Frame(11) + "\n");
  w.PollFollowedFile();
  EXPECT_EQ(w.records().FrameCount(), 2);

  // Stopped: nothing more arrives, and the text can be edited.
  w.StopFollowing();
  EXPECT_FALSE(w.IsFollowing());
  AppendToFile(log, Frame(12) + "\n");
  w.PollFollowedFile();
  EXPECT_EQ(w.records().FrameCount(), 2);
  EXPECT_FALSE(w.beaconText()->isReadOnly());
  w.beaconText()->appendPlainText(QString::fromStdString(Frame(13)));
  EXPECT_EQ(w.records().FrameCount(), 3);
  ExpectSameAsFreshPass("edited after following");
}

TEST_F(EditAndFollowTest, ArrivingTextIsBrokenAtHeadersWhenChosen) {
  const auto log = dir.path() / "decoder.log";
  test::WriteFile(log, "VVV " + Frame(1) + " K\n");
  MainWindow& w = Window();
  w.SetBreakArrivingLines(true);
  w.FollowPath(QString::fromStdString(log.string()));
  EXPECT_EQ(w.beaconText()->toPlainText().toStdString(), "VVV\n" + Frame(1) + "\nK\n");
  // A line still arriving shows as it reads so far, broken at its headers, and grows.
  AppendToFile(log, "DE " + Frame(2).substr(0, 20));
  w.PollFollowedFile();
  EXPECT_EQ(w.beaconText()->toPlainText().toStdString(),
            "VVV\n" + Frame(1) + "\nK\nDE\n" + Frame(2).substr(0, 20));
  AppendToFile(log, Frame(2).substr(20) + " " + Frame(3));
  w.PollFollowedFile();
  EXPECT_EQ(w.beaconText()->toPlainText().toStdString(),
            "VVV\n" + Frame(1) + "\nK\nDE\n" + Frame(2) + "\n" + Frame(3));
  EXPECT_EQ(w.records().FrameCount(), 3);
  EXPECT_EQ(w.recordScroll()->value(), 3);
  ExpectSameAsFreshPass("tail shown");
  AppendToFile(log, " AR\n");
  w.PollFollowedFile();
  EXPECT_EQ(w.beaconText()->toPlainText().toStdString(),
            "VVV\n" + Frame(1) + "\nK\nDE\n" + Frame(2) + "\n" + Frame(3) + "\nAR\n");
  ExpectSameAsFreshPass("broken");

  // An unfinished line the operator has changed (here within a header not yet whole) stays as
  // they left it; what arrives goes after it, and Stop following leaves the text as it shows.
  AppendToFile(log, "VVV " + Frame(4).substr(0, 10));
  w.PollFollowedFile();
  w.beaconText()->moveCursor(QTextCursor::End);
  w.beaconText()->insertPlainText("!");
  AppendToFile(log, Frame(4).substr(10));
  w.PollFollowedFile();
  const std::string expected = "VVV\n" + Frame(1) + "\nK\nDE\n" + Frame(2) + "\n" + Frame(3) +
                               "\nAR\nVVV " + Frame(4).substr(0, 10) + "!" + Frame(4).substr(10);
  EXPECT_EQ(w.beaconText()->toPlainText().toStdString(), expected);
  w.StopFollowing();
  EXPECT_EQ(w.beaconText()->toPlainText().toStdString(), expected);
}

TEST_F(EditAndFollowTest, FollowAndOpenAreOneUndoStepAndTheLogKeepsWhatItHeld) {
  MainWindow& w = Window();
  const std::string typed = Frame(1) + "\nnotes";
  w.beaconText()->setPlainText(QString::fromStdString(typed));
  w.SettleDecodeLog();
  const auto followed = dir.path() / "empty.log";
  test::WriteFile(followed, "");
  w.FollowPath(QString::fromStdString(followed.string()));
  EXPECT_EQ(w.beaconText()->toPlainText(), "");
  w.StopFollowing();
  w.beaconText()->undo();
  EXPECT_EQ(w.beaconText()->toPlainText().toStdString(), typed);
  w.SettleDecodeLog();
  // The log the empty text replaced was kept before; the log holds the text again.
  const auto kept = programFolder / (LogPath().stem().string() + ".1.txt");
  EXPECT_EQ(test::ReadFile(kept), test::WithCrLf(typed) + "\r\n");
  EXPECT_EQ(LogText(), test::WithCrLf(typed) + "\r\n");
}

// Following ends with the status line free again: the file's message goes, the hint shows.
TEST_F(EditAndFollowTest, StopFollowingTakesTheFollowingMessageAway) {
  const auto log = dir.path() / "decoder.log";
  test::WriteFile(log, "VVV " + Frame(1) + " K\n");
  MainWindow& w = Window();
  w.FollowPath(QString::fromStdString(log.string()));
  EXPECT_TRUE(w.statusLine()->text().startsWith("Following "))
      << w.statusLine()->text().toStdString();
  w.StopFollowing();
  w.SettleDecodeLog();
  EXPECT_EQ(w.statusLine()->text(), MainWindow::BreakLinesHint());
}

// The encoding is decided once per followed file: Latin-1 stays Latin-1 in later pieces.
TEST_F(EditAndFollowTest, AFollowedFileKeepsTheEncodingItStartedWith) {
  const auto log = dir.path() / "decoder.log";
  test::WriteFile(log, "Caf\xE9\n");
  MainWindow& w = Window();
  w.FollowPath(QString::fromStdString(log.string()));
  AppendToFile(log, "Caf\xE9\n");
  w.PollFollowedFile();
  EXPECT_EQ(w.beaconText()->toPlainText(), QStringLiteral("Caf\u00E9\nCaf\u00E9\n"));
}

TEST_F(EditAndFollowTest, AFileThatCannotBeFollowedIsToldAndNotFollowed) {
  Window().FollowPath(QString::fromStdString((dir.path() / "missing").string()));
  EXPECT_FALSE(Window().IsFollowing());
  EXPECT_FALSE(Window().statusLine()->text().isEmpty());
}

}  // namespace
}  // namespace kirav
