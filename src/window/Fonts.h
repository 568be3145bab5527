#pragma once
// The window's two font faces, with stand-ins where a face is not installed.
#include <QFont>

namespace kirav {

// "MS Sans Serif", else the system's general sans face.
QFont SansFont(double pointSize, bool bold = false);
// "Courier New", else a monospace face of the system.
QFont MonoFont(double pointSize);

}  // namespace kirav
