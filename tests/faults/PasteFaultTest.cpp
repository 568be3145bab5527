// Pastes far beyond what a beacon log holds: the pass ends, the log keeps the whole text and
// the window goes on working.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <optional>

#include "Frames.h"
#include "WindowFixture.h"

namespace kirav::test {
namespace {

using PasteFaultTest = WindowFixture;

// What a text box makes of pasted text: every line break one LF, and the no-break space a
// plain one.
QString AsTextBoxHoldsIt(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  text.replace(QChar(0xA0), QChar(' '));
  return text;
}

TEST_F(PasteFaultTest, TenMegabytesOfRandomBytesAreLoggedWhole) {
  const QString pasted = QString::fromLatin1(RandomBytes(10 << 20, 6));
  Paste(pasted);

  const QString held = Window().beaconText()->toPlainText();
  ASSERT_TRUE(SameText(held.toStdString(), AsTextBoxHoldsIt(pasted).toStdString()));
  EXPECT_TRUE(SameText(ReadFile(LogPath()), WithCrLf(held.toStdString()) + "\r\n"));
  EXPECT_EQ(Window().records().FrameCount(), 0);
  EXPECT_EQ(Window().recordCounter()->text(), "");  // no record to count
  ExpectWorksOn();
}

TEST_F(PasteFaultTest, FramesPastTheLastCountableOneAreNotCounted) {
  constexpr int kLines = 40000;
  std::string text;
  for (int i = 0; i < kLines; ++i) text += kMode2Frame + "\n";
  Paste(QString::fromStdString(text));

  MainWindow& form = Window();
  const RecordTable& records = form.records();
  EXPECT_EQ(records.FrameCount(), 32767);
  EXPECT_EQ(records.ReadChannel(32767, 0), std::optional(74565.0));
  EXPECT_EQ(records.ReadChannel(32768, 0), std::nullopt);
  EXPECT_EQ(form.recordScroll()->maximum(), 32767);
  EXPECT_EQ(form.recordCounter()->text(), "#1 / 32767");
  EXPECT_TRUE(SameText(ReadFile(LogPath()), WithCrLf(text) + "\r\n"));
  // The frames that could not be kept are told once, in the status line.
  EXPECT_EQ(form.statusLine()->text(), "7233 frames past frame 32767 were not kept");
  form.statusLine()->setText("kirav_28012019.png converted and saved");
  form.beaconText()->insertPlainText(" ");  // one more pass with as many frames lost
  EXPECT_EQ(form.statusLine()->text(), "kirav_28012019.png converted and saved");
  form.statusLine()->clear();
  form.beaconText()->insertPlainText(QString::fromStdString(kMode8Frame + "\n"));
  EXPECT_EQ(form.statusLine()->text(), "7234 frames past frame 32767 were not kept");

  form.recordScroll()->setValue(32767);
  EXPECT_EQ(form.recordCounter()->text(), "#32767 / 32767");
  EXPECT_EQ(form.valueBox(0)->text(), "74565");
  ExpectWorksOn();
  // Nothing lost any more: the line no longer says so.
  EXPECT_EQ(form.statusLine()->text(), "");
}

}  // namespace
}  // namespace kirav::test
