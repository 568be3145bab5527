#include "window/ChannelPlot.h"

#include <array>
#include <cmath>
#include <initializer_list>

namespace kirav {
namespace {

// Up to this many rows the chart places the category ticks itself; above it a tick and a
// label stand every R / 40 rows, so that about forty labels share the axis.
constexpr int kLabelThreshold = 40;
constexpr double kSpacingDivisor = 40.0;
// The one presentation setting both plots make (see QtChartView::SetPresentation).
constexpr int kPresentation = 5;

struct Rgb {
  int red, green, blue;
};
// Series 1, 2 and 3 of the three-channel plot: steel blue, forest green, maroon.
constexpr std::array<Rgb, 3> kSeriesColors{{{70, 130, 180}, {34, 139, 34}, {176, 48, 96}}};

// Nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(double value) {
  const double down = std::floor(value);
  const double rest = value - down;
  if (rest > 0.5) return static_cast<int>(down) + 1;
  if (rest < 0.5) return static_cast<int>(down);
  return std::fmod(down, 2.0) == 0.0 ? static_cast<int>(down) : static_cast<int>(down) + 1;
}

void ApplyCategoryRule(ChartView& chart, int rows) {
  if (rows <= kLabelThreshold) {
    chart.SetCategoryAutoScale(true);
    return;
  }
  chart.SetCategoryAutoScale(false);
  chart.SetCategorySpacing(RoundHalfEven(static_cast<double>(rows) / kSpacingDivisor));
}

// The table of `rows` rows, one column per channel in the order given; false when a record
// cannot be read, in which case the plot hands over nothing.
bool FillTable(const RecordTable& records, int rows, int columns,
               std::initializer_list<ChannelIndex> channels, ChartData& data) {
  data.rows = rows > 0 ? rows : 0;
  data.columns = columns;
  data.cells.assign(static_cast<std::size_t>(data.rows) * static_cast<std::size_t>(columns), 0.0);
  data.doubtful.clear();
  for (int row = 0; row < data.rows; ++row) {
    int column = 0;
    for (ChannelIndex channel : channels) {
      if (column >= columns) break;
      const std::optional<double> value = records.ReadChannel(row + 1, channel);
      if (!value) return false;
      const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                             static_cast<std::size_t>(column);
      data.cells[at] = *value;
      if (records.Record(row + 1)->IsDoubtful(channel)) {
        if (data.doubtful.empty()) data.doubtful.assign(data.cells.size(), false);
        data.doubtful[at] = true;
      }
      ++column;
    }
  }
  return true;
}

QString Caption(const PlotSource& source, ChannelIndex channel) {
  return source.caption ? source.caption(channel) : QString();
}

}  // namespace

void PlotChannel(ChartView& chart, const PlotSource& source, ChannelIndex channel) {
  chart.SetSeriesCount(1);
  chart.SetPresentation(kPresentation);
  chart.SetLegendText(1, Caption(source, channel));
  chart.SetRowCount(source.records.FrameCount());
  const int rows = chart.RowCount();
  ApplyCategoryRule(chart, rows);
  ChartData data;
  if (!FillTable(source.records, rows, chart.SeriesCount(), {channel}, data)) return;
  chart.SetData(data);
}

void PlotThreeChannels(ChartView& chart, const PlotSource& source, ChannelIndex first,
                       ChannelIndex second, ChannelIndex third) {
  chart.SetRowCount(source.records.FrameCount());
  chart.SetSeriesCount(3);
  chart.SetPresentation(kPresentation);
  const int rows = chart.RowCount();
  ApplyCategoryRule(chart, rows);
  for (int series = 1; series <= 3; ++series) {
    const Rgb& color = kSeriesColors[static_cast<std::size_t>(series - 1)];
    chart.SetSeriesColor(series, color.red, color.green, color.blue);
  }
  chart.SetLegendText(1, Caption(source, first));
  chart.SetLegendText(2, Caption(source, second));
  chart.SetLegendText(3, Caption(source, third));
  ChartData data;
  if (!FillTable(source.records, rows, chart.SeriesCount(), {first, second, third}, data)) {
    return;
  }
  chart.SetData(data);
}

void ChartType(ChartView& chart, const PlotSource& source, bool ticked,
               std::int32_t selectedChannel) {
  chart.SetChartType(ticked ? ChartView::kBars : ChartView::kLines);
  PlotChannel(chart, source, static_cast<ChannelIndex>(static_cast<std::int16_t>(selectedChannel)));
}

}  // namespace kirav
