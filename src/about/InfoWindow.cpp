/*
 * Builds the About window as a top-level widget with fixed pixel places, each converted from
 * twips, and keeps at most one of them reachable through a guarded pointer. ShowInfoWindow
 * creates, centres and fills a window only when the pointer is null; otherwise it brings the
 * existing one forward. Build places every label and the picture, then Load fills the version and
 * disclaimer text, so Load depends on Build having set both label pointers. Closing the window
 * deletes it and clears the pointer at once, so the next Show starts from scratch.
 */
#include "about/InfoWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "about/SatelliteArt.h"
#include "kirav/version.h"

namespace kirav {
namespace {

// Twips are converted by integer division, so any remainder is dropped.
constexpr int kTwipsPerPixel = 15;

// Converts a twips rectangle to pixels; for example (120, 120, 4335, 375) becomes (8, 8, 289, 25).
QRect Twips(int left, int top, int width, int height) {
  return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
          height / kTwipsPerPixel};
}

// Uses the wanted family only when the font database lists it; otherwise the fallback is used
// unchanged.
QString FamilyOr(const QString& wanted, const QString& fallback) {
  return QFontDatabase::families().contains(wanted) ? wanted : fallback;
}

// When the preferred dialog family is missing, the family of the system's general font is used
// instead.
QFont DialogFont(double points, bool bold = false, bool underline = false) {
  QFont font(
      FamilyOr("MS Sans Serif", QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()));
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

constexpr double kTextPoints = 8.25;

const QColor kLinkBlue(0, 0, 255);
const QColor kDisclaimerGrey(128, 128, 128);

const char* const kDisclaimer =
    "THE SOFTWARE IS PROVIDED \"AS IS\" AND THE AUTHOR DISCLAIMS ALL WARRANTIES WITH REGARD TO "
    "THIS SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS. IN NO EVENT "
    "SHALL THE AUTHOR BE LIABLE FOR ANY SPECIAL, DIRECT, INDIRECT, OR CONSEQUENTIAL DAMAGES OR "
    "ANY DAMAGES WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN ACTION OF "
    "CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF OR IN CONNECTION WITH THE USE "
    "OR PERFORMANCE OF THIS SOFTWARE.";

// Creates the label as a child of `parent`, so the parent owns it and deletes it; `place` is
// relative to that parent.
QLabel* AddLabel(QWidget* parent, const char* name, const QRect& place, const QString& text,
                 const QFont& font) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(place);
  label->setFont(font);
  // Plain text: the home page and the address look like links but are none.
  label->setTextFormat(Qt::PlainText);
  // The places were laid out for a narrow dialog font; a wider fallback font widens the label
  // instead of cutting its text off.
  if (label->sizeHint().width() > place.width())
    label->resize(label->sizeHint().width(), place.height());
  // A label that fits keeps the full rectangle from `place`; only a label that is too narrow is
  // widened, and its height stays the same.
  return label;
}

// Only WindowText is changed, so the window's white background fill is left as it is.
void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// Info: the About window. Closing it unloads it; the next opening builds and loads it anew.
class Info : public QWidget {
 public:
  // Window flags without a parent make it a separate top-level window that has a title and a close
  // button only. The fixed size works out to 635 by 292 pixels.
  Info()
      : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint) {
    setObjectName("Info");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Info");
    setWindowIcon(SatelliteIcon());
    setFixedSize(9525 / kTwipsPerPixel, 4380 / kTwipsPerPixel);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setAutoFillBackground(true);
    setFont(DialogFont(kTextPoints));
    Build();
    Load();
  }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The version label sits inside the group box, so its rectangle is measured from the frame and
  // not from the window.
  void Build() {
    const QFont text = DialogFont(kTextPoints);
    AddLabel(this, "title", Twips(120, 120, 4335, 375), "KIRAV CW Telemetry Decoder",
             DialogFont(13.5));
    AddLabel(this, "copyright", Twips(120, 600, 3255, 255), "Copyright (c) 2019-2026", text);
    AddLabel(this, "authors", Twips(120, 840, 3255, 255), "The KIRAV developers", text);
    AddLabel(this, "callSign", Twips(120, 1080, 735, 255), "QB8XR", DialogFont(kTextPoints, true));

    auto* frame = new QGroupBox(this);
    frame->setObjectName("versionFrame");
    frame->setGeometry(Twips(120, 1440, 3375, 615));
    version_ = AddLabel(frame, "version", Twips(120, 240, 3135, 255), {}, text);
    version_->setAlignment(Qt::AlignCenter);

    AddLabel(this, "homepageCaption", Twips(120, 2280, 855, 255), "Homepage:", text);
    const QFont link = DialogFont(kTextPoints, false, true);
    SetTextColour(
        AddLabel(this, "homepage", Twips(1080, 2280, 1815, 255), "https://kirav.example.org", link),
        kLinkBlue);
    AddLabel(this, "mailCaption", Twips(120, 2520, 615, 255), "e-mail:", text);
    SetTextColour(AddLabel(this, "mail", Twips(1080, 2520, 1815, 255), "kirav@example.org", link),
                  kLinkBlue);

    QFont arial(FamilyOr("Arial", "Liberation Sans"));
    arial.setPointSizeF(kTextPoints);
    // Word wrap lets the long disclaimer fill the 617 by 89 pixel block instead of running on as a
    // single line.
    disclaimer_ = AddLabel(this, "disclaimer", Twips(120, 2880, 9255, 1335), {}, arial);
    disclaimer_->setWordWrap(true);
    disclaimer_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColour(disclaimer_, kDisclaimerGrey);

    auto* image = new QLabel(this);
    image->setObjectName("satellitePicture");
    image->setGeometry(
        QRect(QPoint(4920 / kTwipsPerPixel, 120 / kTwipsPerPixel), kSatellitePictureSize));
    image->setPixmap(SatellitePicture());
  }

  // The two texts that are filled when the window loads.
  void Load() {
    version_->setText(QStringLiteral("Version ") + kVersion + "    (" + kReleaseDate + ")");
    disclaimer_->setText(kDisclaimer);
  }

  QLabel* version_ = nullptr;
  QLabel* disclaimer_ = nullptr;
};

// QPointer goes null by itself once the deleted window is destroyed; closeEvent clears it earlier
// than that.
QPointer<Info> theInfo;

void Info::closeEvent(QCloseEvent* event) {
  // From here on a new opening loads a new window, even before this one is gone.
  if (theInfo == this) theInfo = nullptr;
  event->accept();
}

// Centres the window's frame, not its client area, on the primary screen's available area. If
// there is no primary screen, the window keeps its default position.
void CentreOnScreen(QWidget* window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

}  // namespace

// Centring happens only when the window is created, so a window the user has moved stays where it
// is on later calls.
void ShowInfoWindow() {
  if (theInfo == nullptr) {
    theInfo = new Info;
    CentreOnScreen(theInfo);
  }
  theInfo->show();
  theInfo->raise();
  theInfo->activateWindow();
}

void CloseInfoWindow() {
  // close() goes through closeEvent, which clears the pointer, and WA_DeleteOnClose then deletes
  // the window.
  if (theInfo != nullptr) theInfo->close();
}

QWidget* InfoWindow() { return theInfo; }

}  // namespace kirav
