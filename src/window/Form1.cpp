#include "window/Form1.h"

// Placeholder until the main window is built.
namespace kirav {

Form1::Form1(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("KIRAV CW Telemetry Decoder (QB8XR)");
}

}  // namespace kirav
