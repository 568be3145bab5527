// kirav: the main window program.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "kirav/version.h"
#include "window/AppIcon.h"
#include "window/MainWindow.h"

namespace {

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  // Without any display Qt would abort with a long message; say it plainly instead.
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
    std::fputs(
        "kirav: no display to open the window on; to decode beacon text without a window, use "
        "kirav-decode FILE (beside this program)\n",
        stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kirav"));
  QApplication::setApplicationVersion(QString::fromLatin1(kirav::kVersion));
  QApplication::setWindowIcon(kirav::AppIcon());
  kirav::MainWindow window;
  window.show();
  return QApplication::exec();
}
