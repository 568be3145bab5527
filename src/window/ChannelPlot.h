#pragma once
// The plots of channels over every counted frame, as descriptions for the chart.
#include <QString>
#include <functional>
#include <optional>

#include "decoding/RecordTable.h"
#include "window/PlotDescription.h"

namespace kirav {

// Where the plots take their data and legend texts from: the records, and the caption that
// a channel's button shows at the time of the plot.
struct PlotSource {
  const RecordTable& records;
  std::function<QString(ChannelIndex)> caption;
};

// One channel over all frames as one series. None when a counted record cannot be read.
std::optional<PlotDescription> DescribeChannel(const PlotSource& source, ChannelIndex channel,
                                               PlotKind kind);
// Three channels over all frames, as series 1, 2 and 3 in fixed colours.
std::optional<PlotDescription> DescribeThreeChannels(const PlotSource& source, ChannelIndex first,
                                                     ChannelIndex second, ChannelIndex third,
                                                     PlotKind kind);

}  // namespace kirav
