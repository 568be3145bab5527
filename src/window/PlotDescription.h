#pragma once
// One plot as the chart draws it: its rows, each series' values, legend and colour, bars or
// lines, the category axis' spacing and the doubtful points. The plots build it (ChannelPlot.h);
// the chart draws it and nothing else.
#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "decoding/Channels.h"

namespace kirav {

enum class PlotKind { kBars, kLines };

struct PlotSeries {
  QString legend;
  // None: the colour this series was last given (the chart starts with its own three).
  std::optional<QColor> color;
  // The channel the values come from: the tool tip shows a value as its value box does.
  ChannelIndex channel = 0;
  std::vector<double> values;  // one per row; row i + 1 is record i + 1
  std::vector<bool> doubtful;  // one per row, or empty when every value is sure
  bool IsDoubtful(std::size_t row) const { return row < doubtful.size() && doubtful[row]; }
  bool operator==(const PlotSeries&) const = default;
};

struct PlotDescription {
  PlotKind kind = PlotKind::kBars;
  int rows = 0;
  std::vector<PlotSeries> series;  // one to three
  // Category axis: a tick every `categorySpacing` rows, counted from row 1; 0 leaves the
  // places to the chart (one, two or five rows apart, counted from 0).
  int categorySpacing = 0;
  // Ticks of the value axis, cut into round steps (RoundRange).
  int valueTicks = 5;
  bool operator==(const PlotDescription&) const = default;
};

}  // namespace kirav
