// The decode log's upkeep on its own: many changes make one write, what waits is written when
// the keeper goes, and the day's log is kept aside before a replaced text is written over it.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <memory>
#include <string>

#include "TempDir.h"
#include "decoding/DecodeLog.h"
#include "window/DecodeLogKeeper.h"

namespace kirav {
namespace {

class DecodeLogKeeperTest : public ::testing::Test {
 protected:
  std::unique_ptr<DecodeLogKeeper> MakeKeeper() {
    DecodeLogKeeperParts parts;
    parts.places.logFolder = QString::fromStdString(dir.path().string());
    parts.places.wantedLogFolder = parts.places.logFolder;
    parts.shortDate = [] { return QStringLiteral("12/11/2024"); };
    parts.text = [this] {
      ++textsAsked;
      return text;
    };
    parts.textBox = &box;
    parts.showError = [](const QString&, const QString&) { ADD_FAILURE() << "no error expected"; };
    return std::make_unique<DecodeLogKeeper>(std::move(parts));
  }
  std::filesystem::path LogPath() const { return DecodeLogPath({dir.path(), "12/11/2024"}); }

  test::TempDir dir;
  QWidget box;
  std::string text;
  int textsAsked = 0;
};

TEST_F(DecodeLogKeeperTest, ChangesWithinTheIntervalMakeOneWrite) {
  auto keeper = MakeKeeper();
  for (int i = 0; i < 100; ++i) {
    text = "line " + std::to_string(i) + "\nnext";
    keeper->WriteSoon();
  }
  EXPECT_EQ(textsAsked, 0);
  // The interval passes by itself: one write of the newest text.
  QTRY_COMPARE_WITH_TIMEOUT(textsAsked, 1, 4 * DecodeLogKeeper::kIntervalMs);
  keeper->Settle();
  EXPECT_EQ(textsAsked, 1);
  EXPECT_EQ(test::ReadFile(LogPath()), "line 99\r\nnext\r\n");
  EXPECT_TRUE(box.toolTip().contains(QStringLiteral("kirav_12112024.txt")))
      << box.toolTip().toStdString();
}

TEST_F(DecodeLogKeeperTest, WhatWaitsIsWrittenWhenTheKeeperGoes) {
  auto keeper = MakeKeeper();
  text = "last words";
  keeper->WriteSoon();
  keeper.reset();
  EXPECT_EQ(test::ReadFile(LogPath()), "last words\r\n");
}

TEST_F(DecodeLogKeeperTest, TheDaysLogIsKeptBeforeItIsFirstWrittenAndBeforeAReplacedText) {
  test::WriteFile(LogPath(), "from this morning\r\n");
  auto keeper = MakeKeeper();
  text = "typed";
  keeper->WriteSoon();
  keeper->Settle();
  text = "typed more";
  keeper->WriteSoon();
  keeper->Settle();
  // Only the first write kept the log; edits after it write over their own text.
  const auto kept = [&](int n) {
    return dir.path() / (LogPath().stem().string() + "." + std::to_string(n) + ".txt");
  };
  EXPECT_EQ(test::ReadFile(kept(1)), "from this morning\r\n");
  EXPECT_FALSE(std::filesystem::exists(kept(2)));

  keeper->KeepBeforeNextWrite();
  text = "opened file";
  keeper->WriteSoon();
  keeper->Settle();
  EXPECT_EQ(test::ReadFile(kept(2)), "typed more\r\n");
  EXPECT_EQ(test::ReadFile(LogPath()), "opened file\r\n");
}

}  // namespace
}  // namespace kirav
