#pragma once
// Plotting channels of every counted frame into the chart.
#include <QString>
#include <functional>

#include "decoding/RecordTable.h"
#include "window/ChartView.h"

namespace kirav {

// Where the plots take their data and legend texts from: the records, and the caption that
// a channel's option button shows at the time of the plot.
struct PlotSource {
  const RecordTable& records;
  std::function<QString(ChannelIndex)> caption;
};

// One channel over all frames as one series.
void PlotChannel(ChartView& chart, const PlotSource& source, ChannelIndex channel);
// Three channels over all frames, as series 1, 2 and 3 in fixed colours.
void PlotThreeChannels(ChartView& chart, const PlotSource& source, ChannelIndex first,
                       ChannelIndex second, ChannelIndex third);
// The click of the bars box: bars when ticked, lines otherwise, then the selected channel
// is plotted again.
void ChartType(ChartView& chart, const PlotSource& source, bool ticked,
               std::int32_t selectedChannel);

}  // namespace kirav
