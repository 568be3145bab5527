// Saves a picture of the main window with a beacon text decoded, for the documentation:
//   window_screenshot OUT.png BEACON.txt [RECORD]
// The decode log goes to a temporary folder, not beside the program.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "window/MainWindow.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: window_screenshot OUT.png BEACON.txt [RECORD]\n", stderr);
    return 2;
  }
  QApplication app(argc, argv);
  QTemporaryDir folder;
  kirav::MainWindowOptions options;
  options.programFolder = folder.path();
  kirav::MainWindow window(options);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;

  QFile beacon(QString::fromLocal8Bit(argv[2]));
  if (!beacon.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "window_screenshot: cannot read %s\n", argv[2]);
    return 1;
  }
  window.beaconText()->setPlainText(QString::fromUtf8(beacon.readAll()));
  if (argc > 3) window.recordScroll()->setValue(QString::fromLocal8Bit(argv[3]).toInt());
  QTest::qWait(200);
  if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "window_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
