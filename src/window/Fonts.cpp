/*
 * Chooses the two font families the window uses. Each family is looked up once, on first use, and
 * kept in a function-local static. FirstInstalled walks a list in order of preference against the
 * installed families and falls back to a system face when none is found.
 */
#include "window/Fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <initializer_list>

namespace kirav {
namespace {

QString FirstInstalled(std::initializer_list<const char*> wanted, const QString& fallback) {
  const QStringList installed = QFontDatabase::families();
  for (const char* family : wanted) {
    // The match ignores case, but the spelling from the list is returned rather than the installed
    // one.
    if (installed.contains(QLatin1String(family), Qt::CaseInsensitive)) {
      return QLatin1String(family);
    }
  }
  return fallback;
}

const QString& SansFamily() {
  // MS Sans Serif comes first, then Liberation Sans or DejaVu Sans, and then the system's general
  // font.
  static const QString family = FirstInstalled(
      {"MS Sans Serif"},
      FirstInstalled({"Liberation Sans", "DejaVu Sans"},
                     QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()));
  return family;
}

const QString& MonoFamily() {
  static const QString family =
      FirstInstalled({"Courier New", "Liberation Mono", "DejaVu Sans Mono"},
                     QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
  return family;
}

}  // namespace

QFont SansFont(double pointSize, bool bold) {
  QFont font(SansFamily());
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  return font;
}

QFont MonoFont(double pointSize) {
  QFont font(MonoFamily());
  font.setStyleHint(QFont::Monospace);
  // Fixed pitch is also asked for, so a fallback face that the style hint brings in is still
  // monospaced.
  font.setFixedPitch(true);
  font.setPointSizeF(pointSize);
  font.setBold(false);
  return font;
}

}  // namespace kirav
