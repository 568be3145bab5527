// The plots' descriptions, compared as values: series, legends, colours, the category-axis
// rule and the doubtful points.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "decoding/Channels.h"
#include "window/ChannelPlot.h"

namespace kirav {
namespace {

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

// Counts `frames` frames of the mode; channel c of record i holds 100 * c + i.
RecordTable Counted(int frames, int mode = 2) {
  RecordTable records;
  for (int i = 1; i <= frames; ++i) {
    EXPECT_TRUE(records.IncrementFrameCount());
    records.SetMode(i, mode);
    for (ChannelIndex c = 0; c < kChannelCount; ++c) records.StoreChannel(i, c, 100.0 * c + i);
  }
  return records;
}

// A series as the plots describe it.
PlotSeries Series(const QString& legend, ChannelIndex channel, std::vector<double> values,
                  std::optional<QColor> color = std::nullopt) {
  const bool any = !values.empty();
  return PlotSeries{legend,  color,
                    channel, std::move(values),
                    {},      any ? std::optional(FormatOfChannel(channel)) : std::nullopt};
}

TEST(DescribeChannel, OneSeriesOfEveryCountedFrame) {
  const RecordTable records = Counted(3);
  for (PlotKind kind : {PlotKind::kBars, PlotKind::kLines}) {
    PlotDescription expected;
    expected.kind = kind;
    expected.rows = 3;
    expected.series = {Series("Reg 5V Temp 2", 18, {1801, 1802, 1803})};
    EXPECT_EQ(DescribeChannel({records, DefaultCaption}, 18, kind), expected);
  }
}

TEST(DescribeThreeChannels, ThreeSeriesInFixedColoursWithTheButtonsCaptions) {
  struct Case {
    const char* layout;  // of the buttons, and the frames' mode
    QString (*caption)(ChannelIndex);
    QString legends[3];
  };
  const Case cases[] = {
      {"default", DefaultCaption, {"Battery Curr", "Batt Temp 1", "Batt Temp 2"}},
      {"gyro", GyroCaption, {"Gyro X", "Gyro Y", "Gyro Z"}},
  };
  for (const Case& c : cases) {
    const RecordTable records = Counted(2, c.caption == GyroCaption ? 4 : 2);
    SCOPED_TRACE(c.layout);
    PlotDescription expected;
    expected.kind = PlotKind::kLines;
    expected.rows = 2;
    expected.series = {Series(c.legends[0], 14, {1401, 1402}, QColor(70, 130, 180)),
                       Series(c.legends[1], 15, {1501, 1502}, QColor(34, 139, 34)),
                       Series(c.legends[2], 16, {1601, 1602}, QColor(176, 48, 96))};
    EXPECT_EQ(DescribeThreeChannels({records, c.caption}, 14, 15, 16, PlotKind::kLines), expected);
  }
}

// A series plots what its legend names: a record whose frame put something else into the
// channel, or did not carry it, is a gap (NaN), drawn as nothing rather than as 0.
TEST(DescribeChannel, RecordsOfOtherModesAreGaps) {
  RecordTable records = Counted(4);
  records.SetMode(2, 4);
  records.SetMode(3, 8);
  records.SetMode(4, 6);  // a mode without a layout
  const double gap = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    ChannelIndex channel;
    QString (*caption)(ChannelIndex);
    std::vector<double> values;
    DisplayFormat format;
  };
  const Case cases[] = {
      {0, DefaultCaption, {1, 2, 3, gap}, DisplayFormat::kWholeNumber},
      {18, DefaultCaption, {1801, gap, gap, gap}, DisplayFormat::kTwoDecimals},
      {14, DefaultCaption, {1401, gap, gap, gap}, DisplayFormat::kTwoDecimals},
      {14, GyroCaption, {gap, 1402, gap, gap}, DisplayFormat::kTwoDecimals},
      {1,
       [](ChannelIndex) { return QString("Status Byte"); },
       {gap, gap, 103, gap},
       DisplayFormat::kWholeNumber},
      {3,
       [](ChannelIndex) { return QString("Short Value / 1000"); },
       {gap, gap, 303, gap},
       DisplayFormat::kThreeDecimals},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption(c.channel).toStdString());
    for (PlotKind kind : {PlotKind::kBars, PlotKind::kLines}) {
      const auto plot = DescribeChannel({records, c.caption}, c.channel, kind);
      ASSERT_TRUE(plot);
      PlotSeries expected = Series(c.caption(c.channel), c.channel, c.values);
      expected.format = c.format;
      EXPECT_EQ(plot->series[0], expected);
    }
  }
}

TEST(DescribeChannel, MarksTheDoubtfulValuesOnly) {
  RecordTable records = Counted(3);
  records.Record(2)->doubtful = 1u << 14 | 1u << 15;
  const PlotSource source{records, DefaultCaption};
  EXPECT_EQ(DescribeChannel(source, 14, PlotKind::kBars)->series[0].doubtful,
            (std::vector<bool>{false, true, false}));
  const auto three = DescribeThreeChannels(source, 14, 15, 16, PlotKind::kBars);
  EXPECT_EQ(three->series[1].doubtful, (std::vector<bool>{false, true, false}));
  // All sure: no marks at all.
  EXPECT_TRUE(three->series[2].doubtful.empty());
  EXPECT_TRUE(DescribeChannel(source, 13, PlotKind::kBars)->series[0].doubtful.empty());
}

TEST(CategoryAxis, SpacingIsRowsOverFortyRoundedHalfToEven) {
  struct Case {
    int rows;
    int spacing;  // 0: the chart places the ticks
  };
  const Case cases[] = {{1, 0},   {40, 0},  {41, 1},  {59, 1},  {60, 2},  {100, 2},    {101, 3},
                        {139, 3}, {140, 4}, {180, 4}, {181, 5}, {220, 6}, {32767, 819}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const RecordTable records = Counted(c.rows);
    const PlotSource source{records, DefaultCaption};
    for (const auto& plot : {DescribeChannel(source, 18, PlotKind::kBars),
                             DescribeThreeChannels(source, 14, 15, 16, PlotKind::kBars)}) {
      ASSERT_TRUE(plot);
      EXPECT_EQ(plot->categorySpacing, c.spacing);
      EXPECT_EQ(plot->valueTicks, 5);
      // Every counted frame is plotted, up to the last.
      ASSERT_EQ(plot->rows, c.rows);
      EXPECT_EQ(plot->series[0].values.back(), 100.0 * plot->series[0].channel + c.rows);
    }
  }
}

TEST(DescribeChannel, WithNoFrameCountedDescribesAnEmptyPlot) {
  // At start, and after a pass that found no frame following one that did.
  const RecordTable none;
  RecordTable emptied = Counted(5);
  emptied.Reset();
  for (const RecordTable* records : {&none, static_cast<const RecordTable*>(&emptied)}) {
    const PlotSource source{*records, DefaultCaption};
    PlotDescription expected;
    expected.series = {Series("Satellite Time", 0, {})};
    EXPECT_EQ(DescribeChannel(source, 0, PlotKind::kBars), expected);
    const auto three = DescribeThreeChannels(source, 14, 15, 16, PlotKind::kBars);
    ASSERT_EQ(three->series.size(), 3u);
    EXPECT_EQ(three->rows, 0);
    EXPECT_TRUE(three->series[2].values.empty());
  }
}

}  // namespace
}  // namespace kirav
