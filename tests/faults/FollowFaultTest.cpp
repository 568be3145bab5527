// A followed file that is rewritten between two polls, or grows without end: the window shows
// the file as it stands, and takes no more of it than Open would.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <fstream>

#include "Frames.h"
#include "WindowFixture.h"

namespace kirav::test {
namespace {

using FollowFaultTest = WindowFixture;

// Truncated and written again between two polls, as long as before or longer: the box shows
// the new text, not the old one with the new text's end appended.
TEST_F(FollowFaultTest, AFileRewrittenBetweenTwoPollsShowsAsItNowStands) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    int frames;
  };
  const Case cases[] = {
      {"longer", kMode4Frame + "\n", kMode8Frame + "\n" + kMode2Frame + "\n", 2},
      {"as long", "noise 1\n" + kMode4Frame + "\n", "noise 2\n" + kMode4Frame + "\n", 1},
      {"same first line", "# decoder log\n" + kMode4Frame + "\n",
       "# decoder log\n" + kMode8Frame + "\n" + kMode4Frame + "\n", 2},
  };
  MainWindow& w = Window();
  const auto log = dir.path() / "decoder.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(log, c.before);
    w.FollowPath(QString::fromStdString(log.string()));
    EXPECT_EQ(w.beaconText()->toPlainText().toStdString(), c.before);
    WriteFile(log, c.after);  // the same file, truncated and written again
    w.PollFollowedFile();
    EXPECT_EQ(w.beaconText()->toPlainText().toStdString(), c.after);
    EXPECT_EQ(w.records().FrameCount(), c.frames);
    w.StopFollowing();
  }
}

// A file larger than Open takes is followed up to that size, then following stops and says
// why; the box keeps what it took.
TEST_F(FollowFaultTest, FollowingStopsWhereOpenWouldRefuse) {
  const auto log = dir.path() / "decoder.log";
  {
    const std::string line = kMode2Frame + " and some chatter to make it longer\n";
    std::ofstream out(log, std::ios::binary);
    for (std::size_t written = 0; written <= 16u << 20; written += line.size()) out << line;
  }
  MainWindow& w = Window();
  w.FollowPath(QString::fromStdString(log.string()));
  for (int poll = 0; poll < 40 && w.IsFollowing(); ++poll) w.PollFollowedFile();
  EXPECT_FALSE(w.IsFollowing());
  EXPECT_TRUE(w.statusLine()->text().contains("more than 16 MB"))
      << w.statusLine()->text().toStdString();
  EXPECT_LE(w.beaconText()->toPlainText().size(), 16 << 20);
}

}  // namespace
}  // namespace kirav::test
