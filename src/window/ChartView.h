#pragma once
// The chart as the window sees it: it draws one plot description. The window uses the Qt
// Charts implementation (QtChartView); tests use a recording fake.
#include "window/PlotDescription.h"

namespace kirav {

class ChartView {
 public:
  virtual ~ChartView() = default;
  // Draws the plot; the same description again changes nothing.
  virtual void Draw(const PlotDescription& plot) = 0;
};

}  // namespace kirav
