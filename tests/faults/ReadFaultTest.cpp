// Files the window reads that are no regular files, or in an encoding of their own: the
// window never waits for them, says which file and why, and otherwise goes on as before.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "FileFaults.h"
#include "Frames.h"
#include "WindowFixture.h"

namespace kirav::test {
namespace {

// One kind of thing put where the window expects a file, with the reason the window must quote,
// either after " not read: " in the status line or on the second line of the Open error box.
struct ReadCase {
  const char* name;
  void (*make)(const std::filesystem::path& path);  // puts something at the path
  const char* reason;
};

// Lets gtest print a case by its name instead of the struct's raw bytes, so failure messages read
// NamedPipe, LinkToDevZero or Folder.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// A null make marks the named-pipe case, which Make builds itself as an UnansweredPipe so the test
// can later ask whether it needed rescue.
const ReadCase kUnreadable[] = {
    {"NamedPipe", nullptr, "It is a named pipe, not a regular file."},
    {"LinkToDevZero",
     [](const std::filesystem::path& path) { std::filesystem::create_symlink("/dev/zero", path); },
     "It is a device, not a regular file."},
    {"Folder", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); },
     "It is a folder, not a file."},
};

// A named pipe nobody writes to (rescued after a while, should the window wait for it), or
// what the case makes.
std::unique_ptr<UnansweredPipe> Make(const ReadCase& c, const std::filesystem::path& path) {
  if (c.make == nullptr) return std::make_unique<UnansweredPipe>(path);
  // The other cases create the thing directly and need no object kept; the null return makes each
  // later pipe && pipe->NeededRescue() check false for them.
  c.make(path);
  return nullptr;
}

class UnreadableFileTest : public WindowFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(UnreadableFileTest, ConfIniGivesTheDefaultsAndTheReason) {
  // A readable file under another name: had the window read elsewhere.ini instead of conf.ini, the
  // capture button would be hidden, which the check below rules out.
  WriteFile(dir.path() / "elsewhere.ini", "SCREENSHOT=NO\r\n");
  const auto pipe = Make(GetParam(), dir.path() / "conf.ini");
  MainWindow& form = Window();
  // True only if a pipe exists and the window blocked on it until it was rescued.
  EXPECT_FALSE(pipe && pipe->NeededRescue());
  EXPECT_EQ(form.statusLine()->text().toStdString(),
            (dir.path() / "conf.ini").string() + " not read: " + GetParam().reason);
  // The refused read leaves the defaults: an empty image path and a visible capture button.
  EXPECT_EQ(form.ImagePath(), "");
  EXPECT_FALSE(form.captureButton()->isHidden());
  ExpectWorksOn();
}

TEST_P(UnreadableFileTest, OpenSaysWhyAndKeepsTheText) {
  const std::filesystem::path path = dir.path() / "beacon.txt";
  const auto pipe = Make(GetParam(), path);
  std::vector<QString> errors;
  options.dialogs.openPath = [&](QWidget*) { return QString::fromStdString(path.string()); };
  options.dialogs.showError = [&](QWidget*, const QString& title, const QString& message) {
    errors.push_back(title + ": " + message);
  };
  MainWindow& form = Window();
  // One frame already in the box; after the failed Open the same text and the same single frame
  // must remain.
  form.beaconText()->setPlainText(QString::fromStdString(kMode2Frame));

  form.OpenFile();
  EXPECT_FALSE(pipe && pipe->NeededRescue());
  // Exactly one box, titled Open, with the path on the first line and the case's reason on the
  // second.
  EXPECT_EQ(errors, std::vector<QString>{QString::fromStdString(
                        "Open: Cannot open " + path.string() + ":\n" + GetParam().reason)});
  EXPECT_EQ(form.beaconText()->toPlainText().toStdString(), kMode2Frame);
  EXPECT_EQ(form.records().FrameCount(), 1);
}

// Test names come from the case names, so each name must stay a valid identifier without blanks.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableFileTest, ::testing::ValuesIn(kUnreadable),
                         [](const auto& test) { return std::string(test.param.name); });

using FileEncodingTest = WindowFixture;

// The same content saved in five encodings must give the same text: it starts with kMode2Frame,
// holds a non-ASCII word, and yields three frames with record 1 in mode 2.
TEST_F(FileEncodingTest, OpenReadsEveryEncodingAlike) {
  std::string path;
  options.dialogs.openPath = [&](QWidget*) { return QString::fromStdString(path); };
  MainWindow& form = Window();
  for (const char* name :
       {"utf8.txt", "utf8-bom.txt", "utf16le-bom.txt", "utf16be-bom.txt", "latin1.txt"}) {
    SCOPED_TRACE(name);
    // Cleared before each file so a failed Open cannot pass on the previous file's text.
    form.beaconText()->clear();
    path = std::string(KIRAV_TEST_DATA) + "/encodings/" + name;
    form.OpenFile();
    EXPECT_TRUE(form.beaconText()->toPlainText().startsWith(QString::fromStdString(kMode2Frame)));
    EXPECT_TRUE(form.beaconText()->toPlainText().contains(QString::fromUtf8("K\u00e4rlek")));
    EXPECT_EQ(form.records().FrameCount(), 3);
    EXPECT_EQ(form.records().Mode(1), 2);
  }
}

// The three leading bytes are the UTF-8 byte order mark; the first key behind them must still be
// recognised, as the hidden button and the empty status line show.
TEST_F(FileEncodingTest, ConfIniWithAByteOrderMarkIsRead) {
  WriteFile(dir.path() / "conf.ini", "\xEF\xBB\xBFSCREENSHOT=NO\r\nIMAGE_PATH=/tmp/shots/\r\n");
  EXPECT_EQ(Window().ImagePath(), "/tmp/shots/");
  EXPECT_TRUE(Window().captureButton()->isHidden());
  EXPECT_EQ(Window().statusLine()->text(), "");
}

}  // namespace
}  // namespace kirav::test
