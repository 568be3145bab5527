#include "window/ChannelPlot.h"

// Placeholder until the chart is built: the plots hand over nothing.
namespace kirav {

void PlotChannel(ChartView&, const PlotSource&, ChannelIndex) {}
void PlotThreeChannels(ChartView&, const PlotSource&, ChannelIndex, ChannelIndex, ChannelIndex) {}
void ChartType(ChartView& chart, const PlotSource& source, bool ticked, std::int32_t selected) {
  chart.SetChartType(ticked ? ChartView::kBars : ChartView::kLines);
  PlotChannel(chart, source, static_cast<ChannelIndex>(static_cast<std::int16_t>(selected)));
}

}  // namespace kirav
