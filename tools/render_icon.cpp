// kirav-render-icon: writes the program's icon as PNG files for the icon theme, at build time.
// Usage: kirav-render-icon FOLDER SIZE...   writes FOLDER/SIZExSIZE/apps/kirav.png for each size
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "window/AppIcon.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: kirav-render-icon FOLDER SIZE...\n", stderr);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "kirav-render-icon: no icon size: %s\n", argv[i]);
      return 2;
    }
    const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    const QString file = apps + QStringLiteral("/kirav.png");
    if (!QDir().mkpath(apps) || !kirav::AppIconImage(size).save(file, "PNG")) {
      std::fprintf(stderr, "kirav-render-icon: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
