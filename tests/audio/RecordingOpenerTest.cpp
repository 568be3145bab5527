// File > "Open recording...": the text box gets the recovered text as one undo step; Cancel
// and unreadable files leave it as it was.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "AudioFiles.h"
#include "TempDir.h"
#include "window/FileActions.h"
#include "window/RecordingOpener.h"

namespace kirav {
namespace {

class OpenRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pass_ = test::MakeShortPass(8000);
    ASSERT_TRUE(test::WriteRecording(dir_.path() / "pass.wav", pass_.samples, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    dialogs_.openRecordingPath = [this](QWidget*) { return chosen_; };
    dialogs_.showError = [this](QWidget*, const QString&, const QString& message) { errors_.push_back(message); };
    box_.setPlainText(QStringLiteral("pasted text"));
  }

  test::TempDir dir_;
  test::ShortPass pass_;
  FileDialogs dialogs_;
  QString chosen_;
  std::vector<QString> errors_;
  QPlainTextEdit box_;
};

TEST_F(OpenRecordingTest, PutsTheRecoveredTextInTheBoxAsOneUndoStep) {
  chosen_ = QString::fromStdString((dir_.path() / "pass.wav").string());
  int changes = 0;
  QObject::connect(&box_, &QPlainTextEdit::textChanged, [&] { ++changes; });
  OpenRecording(nullptr, &box_, dialogs_);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(box_.toPlainText().toStdString(),
            "VVV\n" + pass_.frames[0] + "\nVVV\n" + pass_.frames[1] + "\nVVV\n");
  EXPECT_GE(changes, 1);
  box_.undo();
  EXPECT_EQ(box_.toPlainText(), QStringLiteral("pasted text"));
}

TEST_F(OpenRecordingTest, CancelAndUnreadableFilesLeaveTheTextAsItWas) {
  chosen_ = QString::fromStdString((dir_.path() / "pass.wav").string());
  OpenRecording(nullptr, &box_, dialogs_, [](double share) { return share < 0.5; });
  EXPECT_EQ(box_.toPlainText(), QStringLiteral("pasted text"));
  EXPECT_TRUE(errors_.empty());

  test::WriteFile(dir_.path() / "notes.wav", "not audio");
  chosen_ = QString::fromStdString((dir_.path() / "notes.wav").string());
  OpenRecording(nullptr, &box_, dialogs_);
  EXPECT_EQ(box_.toPlainText(), QStringLiteral("pasted text"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].startsWith(chosen_ + QStringLiteral(": "))) << errors_[0].toStdString();

  chosen_.clear();  // the dialog cancelled
  OpenRecording(nullptr, &box_, dialogs_);
  EXPECT_EQ(box_.toPlainText(), QStringLiteral("pasted text"));
  EXPECT_EQ(errors_.size(), 1u);
}

}  // namespace
}  // namespace kirav
