#pragma once
// The program's icon, drawn at start: a small satellite sending its beacon.
#include <QIcon>

namespace kirav {

QIcon AppIcon();

}  // namespace kirav
