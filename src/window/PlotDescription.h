#pragma once
// One plot as the chart draws it: its rows, each series' values, legend and colour, bars or
// lines, the category axis' spacing and the doubtful points. The plots build it (ChannelPlot.h);
// the chart draws it and nothing else.
#include <QColor>
#include <QString>
#include <algorithm>
#include <optional>
#include <vector>

#include "decoding/Channels.h"
#include "window/DisplayFormat.h"

namespace kirav {

enum class PlotKind { kBars, kLines };

struct PlotSeries {
  QString legend;
  // None: the colour this series was last given (the chart starts with its own three).
  std::optional<QColor> color;
  // The channel the values come from: the tool tip shows a value as its value box does.
  ChannelIndex channel = 0;
  // One per row; row i + 1 is record i + 1. NaN where the record's frame does not carry the
  // plotted value: a gap, drawn as nothing.
  std::vector<double> values;
  std::vector<bool> doubtful;  // one per row, or empty when every value is sure
  // How the tool tip writes a value; none: as the channel's value box writes it by default.
  std::optional<DisplayFormat> format;
  bool IsDoubtful(std::size_t row) const { return row < doubtful.size() && doubtful[row]; }
  bool operator==(const PlotSeries& other) const;
};

inline bool PlotSeries::operator==(const PlotSeries& other) const {
  // Gaps compare equal, which NaN on its own does not.
  auto same = [](double a, double b) { return a == b || (a != a && b != b); };
  return legend == other.legend && color == other.color && channel == other.channel &&
         format == other.format && doubtful == other.doubtful &&
         std::equal(values.begin(), values.end(), other.values.begin(), other.values.end(), same);
}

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
