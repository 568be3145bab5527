/*
 * Tests the Info window through ShowInfoWindow, InfoWindow and CloseInfoWindow. The window must be
 * one parentless, non-modal, fixed-size window with its texts loaded and none of them cut off. A
 * second show must return the same window. Closing it, by its close box or by the call, must drop
 * it at once, delete it once deferred deletions run, and let it be rebuilt. TearDown closes it and
 * flushes deletions so that each test starts with no window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "about/InfoWindow.h"

namespace kirav {
namespace {

// A missing label yields a placeholder text rather than a null dereference, so the test fails on a
// mismatch that names the label.
QString LabelText(QWidget* window, const char* name) {
  const auto* label = window->findChild<QLabel*>(name);
  return label != nullptr ? label->text() : QString("<no %1>").arg(name);
}

// A closed window stays among the top-level widgets until it is deleted, so only visible ones are
// counted.
int OpenInfoWindows() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "Info" && widget->isVisible()) ++count;
  }
  return count;
}

// Nothing runs an event loop here, so windows queued by deleteLater are destroyed only when their
// deferred-delete events are sent explicitly.
void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class InfoWindowTest : public testing::Test {
 protected:
  void TearDown() override {
    CloseInfoWindow();
    DeleteClosedWindows();
  }
};

void ExpectLoadedTexts(QWidget* window) {
  EXPECT_EQ(LabelText(window, "title"), "KIRAV CW Telemetry Decoder");
  EXPECT_EQ(LabelText(window, "version"), "Version 0.3    (28 Jan 2019)");
  EXPECT_EQ(LabelText(window, "callSign"), "QB8XR");
  const QString disclaimer = LabelText(window, "disclaimer");
  EXPECT_TRUE(disclaimer.startsWith("THE SOFTWARE IS PROVIDED \"AS IS\""));
  EXPECT_TRUE(disclaimer.endsWith("OR PERFORMANCE OF THIS SOFTWARE."));
  EXPECT_EQ(disclaimer, disclaimer.toUpper());
  EXPECT_FALSE(disclaimer.contains('\n'));
}

TEST_F(InfoWindowTest, ShowsTheToolsNameVersionAndDisclaimer) {
  ShowInfoWindow();
  QWidget* window = InfoWindow();
  ASSERT_NE(window, nullptr);
  ExpectLoadedTexts(window);

  EXPECT_EQ(window->windowTitle(), "Info");
  EXPECT_EQ(window->parentWidget(), nullptr);
  EXPECT_FALSE(window->isModal());
  EXPECT_FALSE(window->windowIcon().isNull());
  EXPECT_EQ(window->size(), QSize(635, 292));
  // Equal minimum and maximum sizes mean the operator cannot resize the window.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_FALSE(window->windowFlags() &
               (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  const auto* picture = window->findChild<QLabel*>("satellitePicture");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->pixmap().size(), QSize(300, 174));

  // No text is cut off, whichever fonts the machine has.
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    // Wrapped labels are skipped because their size hint does not measure fitting; the disclaimer
    // is checked below by the height its wrapping needs.
    if (!label->wordWrap() && !label->text().isEmpty()) {
      EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
    }
  }
  // The whole disclaimer fits its label once wrapped.
  const auto* disclaimer = window->findChild<QLabel*>("disclaimer");
  EXPECT_TRUE(disclaimer->wordWrap());
  EXPECT_LE(disclaimer->heightForWidth(disclaimer->width()), disclaimer->height());
}

TEST_F(InfoWindowTest, SecondOpeningBringsTheSameWindowBack) {
  ShowInfoWindow();
  QPointer<QWidget> first = InfoWindow();
  ShowInfoWindow();
  EXPECT_EQ(InfoWindow(), first);
  EXPECT_EQ(OpenInfoWindows(), 1);
}

TEST_F(InfoWindowTest, ClosingUnloadsAndReopeningLoadsAgain) {
  // Through the close box, and through "Exit" of the main window.
  for (const bool closeBox : {true, false}) {
    SCOPED_TRACE(closeBox ? "close box" : "CloseInfoWindow");
    ShowInfoWindow();
    QPointer<QWidget> first = InfoWindow();
    if (closeBox) {
      first->close();
    } else {
      CloseInfoWindow();
    }
    // InfoWindow must forget the window as soon as it is closed, before it is deleted.
    EXPECT_EQ(InfoWindow(), nullptr);
    EXPECT_EQ(OpenInfoWindows(), 0);
    DeleteClosedWindows();
    // The QPointer clears only once the widget is destroyed, which shows that closing deleted the
    // window rather than hiding it.
    EXPECT_TRUE(first.isNull());

    ShowInfoWindow();
    ASSERT_NE(InfoWindow(), nullptr);
    ExpectLoadedTexts(InfoWindow());
    EXPECT_EQ(OpenInfoWindows(), 1);
    CloseInfoWindow();
    DeleteClosedWindows();
  }
}

TEST_F(InfoWindowTest, ClosingWhenNoneIsOpenDoesNothing) {
  CloseInfoWindow();
  EXPECT_EQ(InfoWindow(), nullptr);
}

}  // namespace
}  // namespace kirav
