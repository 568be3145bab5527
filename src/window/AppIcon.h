#pragma once
// The program's icon, drawn at start: a small satellite sending its beacon.
#include <QIcon>
#include <QImage>

namespace kirav {

// The window icon, at 16, 32, 48 and 64 pixels.
QIcon AppIcon();
// The icon drawn at `size` x `size` pixels on a transparent ground. Needs no display: the
// build renders the installed icons with it.
QImage AppIconImage(int size);

}  // namespace kirav
