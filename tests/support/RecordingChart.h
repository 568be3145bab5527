#pragma once
// A chart that keeps every plot description it is asked to draw, in order.
#include <vector>

#include "window/ChartView.h"

namespace kirav {

class RecordingChart final : public ChartView {
 public:
  void Draw(const PlotDescription& plot) override { drawn.push_back(plot); }

  std::vector<PlotDescription> drawn;
};

}  // namespace kirav
