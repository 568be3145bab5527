#include "window/ChannelPlot.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace kirav {
namespace {

// Up to this many rows the chart places the category ticks itself; above it a tick and a
// label stand every R / 40 rows, so that about forty labels share the axis.
constexpr int kLabelThreshold = 40;
constexpr double kSpacingDivisor = 40.0;
constexpr int kValueTicks = 5;

// Series 1, 2 and 3 of the three-channel plot: steel blue, forest green, maroon.
const std::array<QColor, 3> kSeriesColors{QColor(70, 130, 180), QColor(34, 139, 34),
                                          QColor(176, 48, 96)};

// Nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(double value) {
  const double down = std::floor(value);
  const double rest = value - down;
  if (rest > 0.5) return static_cast<int>(down) + 1;
  if (rest < 0.5) return static_cast<int>(down);
  return std::fmod(down, 2.0) == 0.0 ? static_cast<int>(down) : static_cast<int>(down) + 1;
}

int CategorySpacing(int rows) {
  if (rows <= kLabelThreshold) return 0;
  return RoundHalfEven(static_cast<double>(rows) / kSpacingDivisor);
}

// One series per channel, in the order given, over every counted frame; none when a record
// cannot be read. A series plots what its legend names: a record whose frame put something
// else into the channel (a gyro rate where the legend names the battery current), or nothing
// at all, is a gap.
std::optional<PlotDescription> Describe(const PlotSource& source,
                                        std::initializer_list<ChannelIndex> channels,
                                        PlotKind kind) {
  PlotDescription plot;
  plot.kind = kind;
  plot.rows = std::max(0, int{source.records.FrameCount()});
  plot.categorySpacing = CategorySpacing(plot.rows);
  plot.valueTicks = kValueTicks;
  for (ChannelIndex channel : channels) {
    PlotSeries& series = plot.series.emplace_back();
    series.legend = source.caption ? source.caption(channel) : QString();
    series.channel = channel;
    series.values.reserve(static_cast<std::size_t>(plot.rows));
    const std::string legend = series.legend.toStdString();
    for (int row = 1; row <= plot.rows; ++row) {
      const std::optional<double> value = source.records.ReadChannel(row, channel);
      if (!value) return std::nullopt;
      const std::optional<ChannelMeaning> meaning =
          MeaningInMode(source.records.Record(row)->mode, channel);
      if (!meaning || (!legend.empty() && meaning->caption != legend)) {
        series.values.push_back(std::numeric_limits<double>::quiet_NaN());
        continue;
      }
      if (!series.format) series.format = meaning->format;
      series.values.push_back(*value);
      if (source.records.Record(row)->IsDoubtful(channel)) {
        if (series.doubtful.empty())
          series.doubtful.assign(static_cast<std::size_t>(plot.rows), false);
        series.doubtful[static_cast<std::size_t>(row - 1)] = true;
      }
    }
  }
  return plot;
}

}  // namespace

std::optional<PlotDescription> DescribeChannel(const PlotSource& source, ChannelIndex channel,
                                               PlotKind kind) {
  return Describe(source, {channel}, kind);
}

std::optional<PlotDescription> DescribeThreeChannels(const PlotSource& source, ChannelIndex first,
                                                     ChannelIndex second, ChannelIndex third,
                                                     PlotKind kind) {
  std::optional<PlotDescription> plot = Describe(source, {first, second, third}, kind);
  if (plot) {
    for (std::size_t k = 0; k < 3; ++k) plot->series[k].color = kSeriesColors[k];
  }
  return plot;
}

}  // namespace kirav
