#include <gtest/gtest.h>

#include "Frames.h"
#include "TempDir.h"
#include "decoding/DecodeLog.h"

namespace kirav {
namespace {

namespace fs = std::filesystem;

TEST(DecodeLog, IsNamedAfterTheShortDateWithoutSlashes) {
  EXPECT_EQ(DecodeLogPath({"/x", "12/11/2024"}), fs::path("/x/kirav_12112024.txt"));
  EXPECT_EQ(DecodeLogPath({"/x", "11.12.2024"}), fs::path("/x/kirav_11.12.2024.txt"));
  EXPECT_EQ(DecodeLogPath({"/x", "2024-12-11"}), fs::path("/x/kirav_2024-12-11.txt"));
}

TEST(DecodeLog, EveryWriteReplacesTheDaysLogWithItsText) {
  test::TempDir dir;
  const DecodeLogPlace place{dir.path(), "12/11/2024"};
  const std::string text = test::CrLf({"noise", test::kMode2Frame, ""});
  WriteDecodeLog(place, text);
  EXPECT_EQ(test::ReadFile(dir.path() / "kirav_12112024.txt"), text + "\r\n");
  WriteDecodeLog(place, "");
  EXPECT_EQ(test::ReadFile(dir.path() / "kirav_12112024.txt"), "\r\n");
  // Nothing but the log is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(DecodeLog, KeepingTheLogMovesItToTheNextFreeName) {
  test::TempDir dir;
  const DecodeLogPlace place{dir.path(), "12/11/2024"};
  // Nothing to keep: no log, or the log of an empty text.
  EXPECT_EQ(KeepDecodeLog(place), fs::path());
  WriteDecodeLog(place, "");
  EXPECT_EQ(KeepDecodeLog(place), fs::path());
  EXPECT_TRUE(fs::exists(DecodeLogPath(place)));

  WriteDecodeLog(place, "first");
  test::WriteFile(dir.path() / "kirav_12112024.1.txt", "not ours");
  EXPECT_EQ(KeepDecodeLog(place), dir.path() / "kirav_12112024.2.txt");
  EXPECT_EQ(test::ReadFile(dir.path() / "kirav_12112024.2.txt"), "first\r\n");
  EXPECT_EQ(test::ReadFile(dir.path() / "kirav_12112024.1.txt"), "not ours");
  EXPECT_FALSE(fs::exists(DecodeLogPath(place)));
}

TEST(DecodeLog, AFailedWriteLeavesThePreviousLogWhole) {
  test::TempDir dir;
  // A folder that does not exist: no log, no leftovers.
  const DecodeLogPlace missing{dir.path() / "gone", "12/11/2024"};
  EXPECT_FALSE(WriteDecodeLog(missing, test::kMode2Frame));
  EXPECT_FALSE(fs::exists(missing.folder));

  // A log that cannot be replaced (here a folder stands in its place) stays as it was.
  const DecodeLogPlace place{dir.path(), "12/11/2024"};
  fs::create_directory(DecodeLogPath(place));
  test::WriteFile(DecodeLogPath(place) / "kept", "old");
  EXPECT_FALSE(WriteDecodeLog(place, "new"));
  EXPECT_EQ(test::ReadFile(DecodeLogPath(place) / "kept"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(DecodeLog, AReplacedLogKeepsItsProtections) {
  test::TempDir dir;
  const DecodeLogPlace place{dir.path(), "12/11/2024"};
  const fs::path log = DecodeLogPath(place);

  // A private log stays private.
  test::WriteFile(log, "old\r\n");
  fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(WriteDecodeLog(place, test::kMode8Frame));
  EXPECT_EQ(test::ReadFile(log), test::kMode8Frame + "\r\n");
  EXPECT_EQ(fs::status(log).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A read-only log is left as it is.
  fs::permissions(log, fs::perms::owner_read);
  EXPECT_FALSE(WriteDecodeLog(place, test::kMode2Frame));
  EXPECT_EQ(test::ReadFile(log), test::kMode8Frame + "\r\n");

  // A symbolic link in its place is replaced; what it points to stays.
  fs::remove(log);
  test::WriteFile(dir.path() / "elsewhere", "precious");
  fs::create_symlink(dir.path() / "elsewhere", log);
  EXPECT_TRUE(WriteDecodeLog(place, test::kMode2Frame));
  EXPECT_FALSE(fs::is_symlink(log));
  EXPECT_EQ(test::ReadFile(log), test::kMode2Frame + "\r\n");
  EXPECT_EQ(test::ReadFile(dir.path() / "elsewhere"), "precious");
}

}  // namespace
}  // namespace kirav
