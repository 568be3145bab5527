// The plots over a recording chart: the order of their requests, the category-axis rule,
// colours and legends, the "B" box, and the tables they hand over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingChart.h"
#include "decoding/Channels.h"
#include "window/ChannelPlot.h"

namespace kirav {
namespace {

using Calls = std::vector<std::string>;

// The captions of the default layout, or of the gyro layout (channels 14 to 16 renamed).
QString DefaultCaption(ChannelIndex channel) {
  return QString::fromUtf8(
      kDefaultCaptions[static_cast<std::size_t>(channel)].data(),
      static_cast<qsizetype>(kDefaultCaptions[static_cast<std::size_t>(channel)].size()));
}
QString GyroCaption(ChannelIndex channel) {
  if (channel == 14) return "Gyro X";
  if (channel == 15) return "Gyro Y";
  if (channel == 16) return "Gyro Z";
  return DefaultCaption(channel);
}

// Counts `frames` frames; channel c of record i holds 100 * c + i.
RecordTable Counted(int frames) {
  RecordTable records;
  for (int i = 1; i <= frames; ++i) {
    EXPECT_TRUE(records.IncrementFrameCount());
    for (ChannelIndex c = 0; c < kChannelCount; ++c) records.StoreChannel(i, c, 100.0 * c + i);
  }
  return records;
}

TEST(PlotChannel, MakesItsRequestsInOrderAndHandsOverOneColumn) {
  const RecordTable records = Counted(3);
  RecordingChart chart;
  PlotChannel(chart, {records, DefaultCaption}, 18);
  EXPECT_EQ(chart.Calls(),
            (Calls{"SeriesCount=1", "Presentation=5", "Legend(1)=Reg 5V Temp 2", "RowCount=3",
                   "RowCount?", "AutoScale=on", "SeriesCount?", "Data 3x1"}));
  ASSERT_TRUE(chart.LastData());
  EXPECT_EQ(chart.LastData()->cells, (std::vector<double>{1801, 1802, 1803}));
}

TEST(PlotChannel, HandsOverWhichValuesAreDoubtful) {
  RecordTable records = Counted(3);
  records.Record(2)->doubtful = 1u << 14 | 1u << 15;
  RecordingChart chart;
  PlotChannel(chart, {records, DefaultCaption}, 14);
  EXPECT_EQ(chart.LastData()->doubtful, (std::vector<bool>{false, true, false}));
  PlotThreeChannels(chart, {records, DefaultCaption}, 14, 15, 16);
  EXPECT_EQ(chart.LastData()->doubtful,
            (std::vector<bool>{false, false, false, true, true, false, false, false, false}));
  // All sure: nothing to hand over.
  PlotChannel(chart, {records, DefaultCaption}, 13);
  EXPECT_TRUE(chart.LastData()->doubtful.empty());
}

TEST(PlotThreeChannels, MakesItsRequestsInOrderWithColoursAndLegends) {
  struct Case {
    const char* layout;
    QString (*caption)(ChannelIndex);
    const char* legends[3];
  };
  const Case cases[] = {
      {"default", DefaultCaption, {"Battery Curr", "Batt Temp 1", "Batt Temp 2"}},
      {"gyro", GyroCaption, {"Gyro X", "Gyro Y", "Gyro Z"}},
  };
  const RecordTable records = Counted(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    RecordingChart chart;
    PlotThreeChannels(chart, {records, c.caption}, 14, 15, 16);
    EXPECT_EQ(
        chart.Calls(),
        (Calls{"RowCount=2", "SeriesCount=3", "Presentation=5", "RowCount?", "AutoScale=on",
               "Color(1)=70,130,180", "Color(2)=34,139,34", "Color(3)=176,48,96",
               std::string("Legend(1)=") + c.legends[0], std::string("Legend(2)=") + c.legends[1],
               std::string("Legend(3)=") + c.legends[2], "SeriesCount?", "Data 2x3"}));
    ASSERT_TRUE(chart.LastData());
    EXPECT_EQ(chart.LastData()->cells, (std::vector<double>{1401, 1501, 1601, 1402, 1502, 1602}));
  }
}

TEST(CategoryAxis, SpacingIsRowsOverFortyRoundedHalfToEven) {
  struct Case {
    int rows;
    int spacing;  // 0: automatic scaling, spacing untouched
  };
  const Case cases[] = {{1, 0},   {40, 0},  {41, 1},  {59, 1},  {60, 2},  {100, 2},    {101, 3},
                        {139, 3}, {140, 4}, {180, 4}, {181, 5}, {220, 6}, {32767, 819}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const RecordTable records = Counted(c.rows);
    const Calls expected = c.spacing == 0 ? Calls{"RowCount?", "AutoScale=on"}
                                          : Calls{"RowCount?", "AutoScale=off",
                                                  "Spacing=" + std::to_string(c.spacing)};
    for (bool three : {false, true}) {
      RecordingChart chart;
      if (three) {
        PlotThreeChannels(chart, {records, DefaultCaption}, 14, 15, 16);
      } else {
        PlotChannel(chart, {records, DefaultCaption}, 18);
      }
      const Calls& calls = chart.Calls();
      const auto read = std::find(calls.begin(), calls.end(), "RowCount?");
      ASSERT_NE(read, calls.end());
      EXPECT_EQ(Calls(read, read + static_cast<std::ptrdiff_t>(expected.size())), expected);
      // Every counted frame is plotted, up to the last.
      ASSERT_TRUE(chart.LastData());
      ASSERT_EQ(chart.LastData()->rows, c.rows);
      EXPECT_EQ(chart.LastData()->At(c.rows - 1, 0), (three ? 1400.0 : 1800.0) + c.rows);
    }
  }
}

TEST(CategoryAxis, UsesTheRowCountTheChartReportsBack) {
  const RecordTable records = Counted(120);
  RecordingChart chart;
  chart.rowLimit = 50;
  PlotChannel(chart, {records, DefaultCaption}, 0);
  EXPECT_NE(std::find(chart.Calls().begin(), chart.Calls().end(), "Spacing=1"),
            chart.Calls().end());
  ASSERT_TRUE(chart.LastData());
  EXPECT_EQ(chart.LastData()->rows, 50);
}

TEST(PlotChannel, WithNoFrameCountedHandsOverAnEmptyTable) {
  // At start, and after a pass that found no frame following one that did.
  const RecordTable none;
  RecordTable emptied = Counted(5);
  emptied.Reset();
  for (const RecordTable* records : {&none, static_cast<const RecordTable*>(&emptied)}) {
    RecordingChart chart;
    PlotChannel(chart, {*records, DefaultCaption}, 18);
    EXPECT_EQ(chart.Calls().back(), "Data 0x1");
    PlotThreeChannels(chart, {*records, DefaultCaption}, 14, 15, 16);
    EXPECT_EQ(chart.Calls().back(), "Data 0x3");
    EXPECT_TRUE(chart.LastData()->cells.empty());
  }
}

TEST(ChartType, SetsTheTypeThenPlotsTheSelectedChannel) {
  struct Case {
    const char* name;
    int frames;
    bool ticked;
    std::int32_t selected;
    std::string type;
    std::string legend;
    std::string data;
  };
  const Case cases[] = {
      // Before any pass and any selection: channel 0, no frame, an empty table.
      {"at start", 0, true, 0, "ChartType=1", "Legend(1)=Satellite Time", "Data 0x1"},
      {"unticked", 4, false, 18, "ChartType=3", "Legend(1)=Reg 5V Temp 2", "Data 4x1"},
      // The channel is narrowed to 16 bits.
      {"narrowed", 4, true, 65536 + 15, "ChartType=1", "Legend(1)=Batt Temp 1", "Data 4x1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordTable records = Counted(c.frames);
    RecordingChart chart;
    ChartType(chart, {records, DefaultCaption}, c.ticked, c.selected);
    const Calls& calls = chart.Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], c.type);
    EXPECT_EQ(calls[1], "SeriesCount=1");
    EXPECT_EQ(calls[3], c.legend);
    EXPECT_EQ(calls.back(), c.data);
  }
}

TEST(ChartType, AfterAThreeChannelPlotRedrawsOneSeries) {
  const RecordTable records = Counted(3);
  RecordingChart chart;
  PlotThreeChannels(chart, {records, GyroCaption}, 14, 15, 16);
  chart.ClearCalls();
  ChartType(chart, {records, GyroCaption}, false, 15);
  EXPECT_EQ(chart.Calls(),
            (Calls{"ChartType=3", "SeriesCount=1", "Presentation=5", "Legend(1)=Gyro Y",
                   "RowCount=3", "RowCount?", "AutoScale=on", "SeriesCount?", "Data 3x1"}));
  EXPECT_EQ(chart.LastData()->cells, (std::vector<double>{1501, 1502, 1503}));
}

}  // namespace
}  // namespace kirav
