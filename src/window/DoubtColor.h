#pragma once
// The colour of doubtful values, in the value boxes and on the chart.
#include <QColor>

namespace kirav {

inline const QColor kDoubtfulColor(200, 60, 0);

}  // namespace kirav
