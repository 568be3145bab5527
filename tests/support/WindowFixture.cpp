/*
 * Provides helpers for window tests and WindowFixture. The fixture builds its MainWindow only on
 * the first Window() call, so a test can still change options and programFolder before then. The
 * constructor fixes the short date and points user data and config into a second temporary folder.
 * Paste, LogText and ExpectWorksOn all act on that single window. FolderListing lists dir, the
 * default program folder.
 */
#include "WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <random>
#include <vector>

#include "Frames.h"
#include "TempDir.h"

namespace kirav::test {

// The same seed and size always give the same bytes, so a failing run repeats exactly.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(byte(engine));
  return out;
}

// Turns a lone CR, a lone LF and a CR LF pair each into CR LF. For example, "a\rb\nc\r\n" becomes
// "a\r\nb\r\nc\r\n".
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

::testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // If actual is "abcX" and expected is "abcY", at is 3. If one string is a prefix of the other,
  // at is the shorter length and that side's excerpt is empty.
  const auto first =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
  const auto at = static_cast<std::size_t>(first - actual.begin());
  return ::testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size() << " were expected; first "
         << "difference at byte " << at << ": \"" << actual.substr(at, 40) << "\" against \""
         << expected.substr(at, 40) << "\"";
}

WindowFixture::WindowFixture() : programFolder(dir.path()) {
  options.shortDate = [] { return QStringLiteral("12/11/2024"); };
  options.userDataFolder = QString::fromStdString((userDir.path() / "data").string());
  options.userConfigFolder = QString::fromStdString((userDir.path() / "config").string());
}

MainWindow& WindowFixture::Window() {
  // Options changed after this first call no longer reach the window.
  if (!window) {
    options.programFolder = QString::fromStdString(programFolder.string());
    window = std::make_unique<MainWindow>(options);
  }
  return *window;
}

void WindowFixture::Paste(const QString& text) {
  QApplication::clipboard()->setText(text);
  Window().beaconText()->paste();
  Window().SettleDecodeLog();
}

// The path is not checked here, so LogText throws through ReadFile when the log is missing.
std::filesystem::path WindowFixture::LogPath() const {
  return programFolder / "kirav_12112024.txt";
}

std::string WindowFixture::LogText() const { return ReadFile(LogPath()); }

std::string WindowFixture::FolderListing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Sorting removes any dependence on directory order, and each name is followed by ';'.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& name : names) out += name + ";";
  return out;
}

void WindowFixture::ExpectWorksOn() {
  MainWindow& form = Window();
  form.beaconText()->setPlainText(QString::fromStdString(kMode2Frame));
  EXPECT_EQ(form.records().FrameCount(), 1);
  EXPECT_EQ(form.recordCounter()->text(), "#1 / 1");
  EXPECT_EQ(form.valueBox(0)->text(), "74565");
  EXPECT_EQ(form.selectedChannel(), 18);
  EXPECT_TRUE(form.recordScroll()->isEnabled());
}

}  // namespace kirav::test
