#pragma once
// The chart's tool tip for one value: "#3  Batt Temp 1: 25.00", the value written as its
// value box writes it, and " (doubtful)" after a doubtful one.
#include <QString>

#include "window/PlotDescription.h"

namespace kirav {

// Row `row` (from 1) of the series.
QString ChartToolTipText(int row, const PlotSeries& series);

}  // namespace kirav
