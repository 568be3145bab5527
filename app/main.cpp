// kirav: the main window program.
#include <QApplication>

#include "window/Form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kirav::Form1 window;
  window.show();
  return QApplication::exec();
}
