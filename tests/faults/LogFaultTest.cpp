// A decode log that cannot be written: the pass runs to its end, the window works on, and
// a log written before stays whole. A program folder that cannot be written sends the log to
// the user's data folder.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <functional>

#include "Frames.h"
#include "WindowFixture.h"

namespace kirav::test {
namespace {

using LogFaultTest = WindowFixture;

// A program folder that cannot be written (here a file of that name; an installed program's
// folder for an operator): the log goes to the user's data folder, and the text box says so.
TEST_F(LogFaultTest, UnwritableProgramFolderLogsInTheUserDataFolder) {
  programFolder = dir.path() / "kirav-folder";
  WriteFile(programFolder, "not a folder");
  int errors = 0;
  options.dialogs.showError = [&](QWidget*, const QString&, const QString&) { ++errors; };

  Paste(QString::fromStdString(CrLf({kMode2Frame, kMode8Frame})));
  QCoreApplication::processEvents();
  EXPECT_EQ(Window().records().FrameCount(), 2);
  EXPECT_EQ(Window().recordCounter()->text(), "#1 / 2");
  const auto log = userDir.path() / "data" / "kirav_12112024.txt";
  EXPECT_EQ(ReadFile(log), CrLf({kMode2Frame, kMode8Frame, ""}));
  EXPECT_EQ(Window().beaconText()->toolTip(),
            "Every change is written to the decode log " + QString::fromStdString(log.string()));
  EXPECT_EQ(FolderListing(), "kirav-folder;");
  EXPECT_EQ(ReadFile(programFolder), "not a folder");
  EXPECT_EQ(errors, 0);
  ExpectWorksOn();
}

// conf.ini beside an unwritable program wins; without it, the user's own is read.
TEST_F(LogFaultTest, UnwritableProgramFolderReadsTheUserConfigurationWhenNoneIsBeside) {
  programFolder = dir.path() / "kirav-folder";
  WriteFile(programFolder, "not a folder");
  std::filesystem::create_directories(userDir.path() / "config");
  WriteFile(userDir.path() / "config" / "conf.ini", "IMAGE_PATH=/home/op/shots/\r\n");
  EXPECT_EQ(Window().ImagePath(), "/home/op/shots/");
  EXPECT_EQ(Window().Places().configFile,
            QString::fromStdString((userDir.path() / "config" / "conf.ini").string()));
}

// The user's data folder cannot be made either: the window works on and says once, after the
// edit, that no log is written.
TEST_F(LogFaultTest, UserDataFolderThatCannotBeMadeIsToldOnce) {
  programFolder = dir.path() / "kirav-folder";
  WriteFile(programFolder, "not a folder");
  WriteFile(userDir.path() / "blocker", "a file where the folder would go");
  options.userDataFolder = QString::fromStdString((userDir.path() / "blocker" / "kirav").string());
  QStringList told;
  options.dialogs.showError = [&](QWidget*, const QString& title, const QString& message) {
    told << title + ": " + message;
  };

  Paste(QString::fromStdString(CrLf({kMode2Frame, kMode8Frame})));
  EXPECT_TRUE(told.isEmpty()) << "told inside the edit";
  QCoreApplication::processEvents();
  Window().beaconText()->setPlainText(QString::fromStdString(kMode8Frame));
  QCoreApplication::processEvents();

  const QString expected = "No decode log is written: the folder " +
                           QString::fromStdString((userDir.path() / "blocker" / "kirav").string()) +
                           " cannot be made.";
  EXPECT_EQ(told, QStringList{"Decode log: " + expected});
  EXPECT_EQ(Window().beaconText()->toolTip(), expected);
  EXPECT_EQ(Window().records().FrameCount(), 1);
  EXPECT_EQ(FolderListing(), "kirav-folder;");
  ExpectWorksOn();
}

// A way to make every new write in the program folder fail, and to undo it.
struct WriteBlock {
  const char* name;
  std::function<void(const std::filesystem::path& folder)> block;
  std::function<void(const std::filesystem::path& folder)> unblock;
  bool needsNonRoot;
};

void PrintTo(const WriteBlock& way, std::ostream* out) { *out << way.name; }

// Files may grow to 16 bytes only; with SIGXFSZ ignored a longer write fails with EFBIG,
// for root as well.
rlimit savedLimit{};
void (*savedHandler)(int) = SIG_DFL;

const WriteBlock kBlocks[] = {
    {"FileSizeLimit",
     [](const std::filesystem::path&) {
       ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
       savedHandler = signal(SIGXFSZ, SIG_IGN);
       rlimit small = savedLimit;
       small.rlim_cur = 16;
       ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
     },
     [](const std::filesystem::path&) {
       setrlimit(RLIMIT_FSIZE, &savedLimit);
       signal(SIGXFSZ, savedHandler);
     },
     false},
    {"ReadOnlyFolder",
     [](const std::filesystem::path& folder) { ASSERT_EQ(chmod(folder.c_str(), 0555), 0); },
     [](const std::filesystem::path& folder) { chmod(folder.c_str(), 0755); }, true},
};

class LogWriteFailsTest : public WindowFixture, public ::testing::WithParamInterface<WriteBlock> {};

TEST_P(LogWriteFailsTest, PreviousLogStaysWholeAndTheWindowWorksOn) {
  const WriteBlock& way = GetParam();
  if (way.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";

  Paste(QString::fromStdString(CrLf({kMode8Frame, ""})));
  const std::string previous = ReadFile(LogPath());
  ASSERT_EQ(previous, CrLf({kMode8Frame, "", ""}));

  way.block(programFolder);
  Paste(QString::fromStdString(CrLf({kMode2Frame, kMode4Frame, kMode2Frame})));
  const int frames = Window().records().FrameCount();
  const QString counter = Window().recordCounter()->text();
  way.unblock(programFolder);

  EXPECT_EQ(frames, 4);
  EXPECT_EQ(counter, "#1 / 4");
  EXPECT_EQ(ReadFile(LogPath()), previous);
  EXPECT_EQ(FolderListing(), LogPath().filename().string() + ";");
  ExpectWorksOn();
}

INSTANTIATE_TEST_SUITE_P(Blocks, LogWriteFailsTest, ::testing::ValuesIn(kBlocks),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kirav::test
