#include <gtest/gtest.h>

#include <QFile>

#include "TempDir.h"
#include "window/FileActions.h"

namespace kirav {
namespace {

QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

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
  EXPECT_EQ(small.text, "line 1\r\nline 2\n");

  struct Case {
    std::filesystem::path path;
    qint64 limit;
    const char* reason;
  };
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
  ASSERT_TRUE(file.resize(kMaxBeaconFileSize));  // sparse: quick to make
  file.close();
  EXPECT_TRUE(ReadBeaconFile(file.fileName()).ok);
  ASSERT_TRUE(file.resize(kMaxBeaconFileSize + 1));
  const TextFileResult over = ReadBeaconFile(file.fileName());
  EXPECT_FALSE(over.ok);
  EXPECT_TRUE(over.error.contains("16 MB")) << over.error.toStdString();
}

TEST(FileActions, SavingIntoAMissingFolderFailsWithAReason) {
  test::TempDir dir;
  RecordTable records;
  EXPECT_TRUE(SaveRecordsCsv(Q(dir.path() / "records.csv"), records).isEmpty());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "records.csv"));
  const QString error = SaveRecordsCsv(Q(dir.path() / "no" / "records.csv"), records);
  EXPECT_TRUE(error.contains("No such file")) << error.toStdString();
}

}  // namespace
}  // namespace kirav
