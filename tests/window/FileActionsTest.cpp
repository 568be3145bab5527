/*
 * Tests the window's file helpers: decoding file bytes into text, reading a beacon file under a
 * size limit, and saving the records as CSV without losing the old file's protections or content.
 * Failures come back as readable reasons, and an empty reason from SaveRecordsCsv means the save
 * succeeded.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include "FileFaults.h"
#include "TempDir.h"
#include "window/FileActions.h"

namespace kirav {
namespace {

QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Bytes that are valid UTF-8 decode as UTF-8 with a leading byte order mark dropped; a lone 0xE4
// is not valid UTF-8, so the whole text falls back to Latin-1.
TEST(FileActions, DecodesUtf8AndFallsBackToLatin1) {
  EXPECT_EQ(DecodeFileBytes("CQ \xC3\xA4 QZ7"), QString::fromUtf8("CQ \xC3\xA4 QZ7"));
  EXPECT_EQ(DecodeFileBytes("\xEF\xBB\xBF"
                            "QZ7"),
            "QZ7");  // byte order mark dropped
  EXPECT_EQ(DecodeFileBytes("CQ \xE4 QZ7"), QString::fromLatin1("CQ \xE4 QZ7"));
  EXPECT_EQ(DecodeFileBytes(""), "");
}

TEST(FileActions, ReadsAFileOrSaysWhyNot) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "small.txt", "line 1\r\nline 2\n");
  test::WriteFile(dir.path() / "eleven.txt", "01234567890");

  const TextFileResult small = ReadBeaconFile(Q(dir.path() / "small.txt"));
  EXPECT_TRUE(small.ok);
  // Line breaks come back as they are in the file, CR LF and LF mixed.
  EXPECT_EQ(small.text, "line 1\r\nline 2\n");

  struct Case {
    std::filesystem::path path;
    qint64 limit;
    const char* reason;
  };
  // The second field is the size limit passed in, so the eleven-byte file read against a limit of
  // 10 must fail.
  const Case failures[] = {
      {dir.path() / "missing.txt", kMaxBeaconFileSize, "No such file"},
      {dir.path(), kMaxBeaconFileSize, "folder"},
      {dir.path() / "eleven.txt", 10, "larger than"},
  };
  for (const Case& c : failures) {
    const TextFileResult result = ReadBeaconFile(Q(c.path), c.limit);
    EXPECT_FALSE(result.ok) << c.path;
    EXPECT_TRUE(result.text.isEmpty());
    EXPECT_TRUE(result.error.contains(QLatin1String(c.reason))) << result.error.toStdString();
  }
}

TEST(FileActions, SixteenMegabytesIsTheLimit) {
  test::TempDir dir;
  QFile file(Q(dir.path() / "big.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A file of exactly the limit still reads; the next resize to one byte more must be refused.
  ASSERT_TRUE(file.resize(kMaxBeaconFileSize));  // sparse: quick to make
  file.close();
  EXPECT_TRUE(ReadBeaconFile(file.fileName()).ok);
  ASSERT_TRUE(file.resize(kMaxBeaconFileSize + 1));
  const TextFileResult over = ReadBeaconFile(file.fileName());
  EXPECT_FALSE(over.ok);
  EXPECT_TRUE(over.error.contains("16 MB")) << over.error.toStdString();
}

TEST(FileActions, SavingKeepsTheFilesProtections) {
  RecordTable records;
  struct Case {
    const char* name;
    mode_t bits;
    bool secondName;  // a hard link to the file
    const char* error;
  };
  const Case cases[] = {
      {"private file stays private", 0600, false, ""},
      {"group rights stay", 0660, false, ""},
      {"read-only file is refused", 0444, false, "The file is read-only."},
      {"hard link is refused", 0644, true,
       "The file has other names (hard links); it is left as it is."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const auto csv = dir.path() / "records.csv";
    test::WriteFile(csv, "old");
    if (c.secondName) std::filesystem::create_hard_link(csv, dir.path() / "copy.csv");
    ASSERT_EQ(::chmod(csv.c_str(), c.bits), 0);

    EXPECT_EQ(SaveRecordsCsv(Q(csv), records).toStdString(), c.error);
    // A written file starts with "Record"; a refused one still holds "old".
    EXPECT_EQ(test::ReadFile(csv).substr(0, 6), *c.error == '\0' ? "Record" : "old");
    struct stat status {};
    ASSERT_EQ(::stat(csv.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.bits);
    // The link count shows that a hard-linked file keeps both of its names.
    EXPECT_EQ(status.st_nlink, c.secondName ? 2u : 1u);
  }
}

TEST(FileActions, SavingOnAFullDiskFailsAndKeepsTheOldFile) {
  test::TempDir dir;
  RecordTable records;
  const auto csv = dir.path() / "records.csv";
  test::WriteFile(csv, "old");
  QString error;
  {
    // The full disk lasts only for this block's scope, so the later checks read the disk as usual.
    const test::FullDisk full(64);
    error = SaveRecordsCsv(Q(csv), records);
  }
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(test::ReadFile(csv), "old");
  // Only records.csv remains, so a failed save leaves no other file behind in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(FileActions, SavingIntoAMissingFolderFailsWithAReason) {
  test::TempDir dir;
  RecordTable records;
  EXPECT_TRUE(SaveRecordsCsv(Q(dir.path() / "records.csv"), records).isEmpty());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "records.csv"));
  // The folder "no" is never made, so this save must fail with the system's reason.
  const QString error = SaveRecordsCsv(Q(dir.path() / "no" / "records.csv"), records);
  EXPECT_TRUE(error.contains("No such file")) << error.toStdString();
}

}  // namespace
}  // namespace kirav
