#pragma once
// The main window in a temporary program folder, with a fixed short date so that the decode
// log has a known name and user folders of its own. It takes the real chart, keyboard and
// plots unless a test sets fakes in `options` before the window is first used.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "TempDir.h"
#include "window/MainWindow.h"

namespace kirav::test {

// `size` bytes from a fixed seed, every value 0 to 255 possible.
std::string RandomBytes(std::size_t size, unsigned seed);

// The text with LF, CR and CR LF line breaks all made CR LF, as the decode log holds it.
std::string WithCrLf(const std::string& text);

// Equal texts; on a difference, the sizes and where the first difference lies instead of the
// texts themselves, which may run to megabytes.
::testing::AssertionResult SameText(const std::string& actual, const std::string& expected);

class WindowFixture : public ::testing::Test {
 protected:
  WindowFixture();

  // Built on first use, so a test may change `options` or the program folder before.
  MainWindow& Window();
  // Puts the text on the clipboard and pastes it into the beacon text box, as Ctrl+V does,
  // then lets the decode log settle.
  void Paste(const QString& text);

  std::filesystem::path LogPath() const;
  std::string LogText() const;
  // Every entry of the program folder, by name, sorted.
  std::string FolderListing() const;

  // Replaces the beacon text with one frame and checks that the window decodes, counts,
  // selects and shows it: the window still works.
  void ExpectWorksOn();

  TempDir dir;
  // The user's data and configuration folders, for a program folder that cannot be written.
  TempDir userDir{"kirav-user"};
  std::filesystem::path programFolder;
  MainWindowOptions options;
  std::unique_ptr<MainWindow> window;
};

}  // namespace kirav::test
