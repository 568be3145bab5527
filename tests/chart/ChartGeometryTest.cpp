// The chart's geometry without any drawing: axis rounding, bar places, pixel columns and
// their envelopes, and what the mouse points at; and the tool tip's text.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "window/ChartGeometry.h"
#include "window/ChartToolTip.h"

namespace kirav {
namespace {

TEST(RoundRange, CutsIntoRoundStepsFromAMultipleOfTheStep) {
  struct Case {
    double low, high;
    int ticks;
    AxisRange expected;
  };
  const Case cases[] = {
      {0, 0, 5, {0, 1}},              // nothing to show: one unit
      {0, 4, 5, {0, 4}},              // steps of 1
      {0, 4.5, 5, {0, 8}},            // 1 falls short: steps of 2
      {0, 1803, 5, {0, 2000}},        // steps of 500
      {-100, 25, 5, {-100, 100}},     // 10, 20 and 25 from -100 fall short: steps of 50
      {-0.01, 3.3, 5, {-2, 6}},       // from the multiple of the step below the lowest
      {0, 1234567, 5, {0, 2000000}},  // steps of 500,000
      {0, 100, 2, {0, 100}},          // one step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " to " << c.high);
    const AxisRange range = RoundRange(c.low, c.high, c.ticks);
    EXPECT_DOUBLE_EQ(range.low, c.expected.low);
    EXPECT_DOUBLE_EQ(range.high, c.expected.high);
  }
}

TEST(PlaceOfBar, SharesEightTenthsOfTheRowAmongTheSeries) {
  struct Case {
    int row, series, count;
    BarPlace expected;
  };
  const Case cases[] = {
      {1, 0, 1, {0.6, 1.4}},
      {7, 0, 1, {6.6, 7.4}},
      {4, 0, 3, {3.6, 3.6 + 0.8 / 3}},
      {4, 2, 3, {3.6 + 1.6 / 3, 4.4}},
  };
  for (const Case& c : cases) {
    const BarPlace place = PlaceOfBar(c.row, c.series, c.count);
    EXPECT_DOUBLE_EQ(place.left, c.expected.left) << c.row << "/" << c.series;
    EXPECT_DOUBLE_EQ(place.right, c.expected.right) << c.row << "/" << c.series;
  }
  EXPECT_DOUBLE_EQ(PlaceOfBar(4, 1, 3).Middle(), 4.0);
}

TEST(GroupRowsByPixel, OneGroupPerPixelColumnTheRowsFallInto) {
  struct Case {
    int rows;
    double left, width;
    PixelGroups expected;
  };
  const Case cases[] = {
      // Fewer rows than pixels: every row a group of its own.
      {3, 10.0, 6.0, {{1, 2, 3, 4}, {1, 3, 5}}},
      // Twice as many rows as pixels: two rows a column.
      {8, 10.0, 4.0, {{1, 3, 5, 7, 9}, {0, 1, 2, 3}}},
      // An area starting inside a pixel counts columns from that pixel's start.
      {4, 10.5, 2.0, {{1, 2, 4, 5}, {0, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const PixelGroups groups = GroupRowsByPixel(c.rows, c.left, c.width);
    EXPECT_EQ(groups.start, c.expected.start);
    EXPECT_EQ(groups.pixel, c.expected.pixel);
  }
  const PixelGroups many = GroupRowsByPixel(32767, 60.0, 669.0);
  EXPECT_EQ(many.pixel.size(), 669u);
  EXPECT_EQ(many.start.back(), 32768);
}

TEST(AxisValueAtPixel, MapsPixelsBackToRows) {
  EXPECT_DOUBLE_EQ(AxisValueAtPixel(0.0, 10.0, 100.0, 100), 0.5);
  EXPECT_DOUBLE_EQ(AxisValueAtPixel(50.0, 10.0, 100.0, 100), 50.5);
  EXPECT_DOUBLE_EQ(AxisValueAtPixel(0.0, 10.5, 100.0, 100), 0.0);
}

TEST(EnvelopeOf, FindsTheFirstSmallestAndLargest) {
  const std::vector<double> values = {5, 1, 9, 1, 9, 3};
  auto value = [&](int row) { return values[static_cast<std::size_t>(row - 1)]; };
  struct Case {
    int first, end;
    Envelope expected;
  };
  const Case cases[] = {{1, 7, {2, 3}}, {1, 2, {1, 1}}, {4, 7, {4, 5}}, {6, 7, {6, 6}}};
  for (const Case& c : cases) {
    EXPECT_EQ(EnvelopeOf(value, c.first, c.end), c.expected) << c.first << " to " << c.end;
  }
  // Gaps (NaN) are passed over, also the first row's.
  const double gap = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> gapped = {gap, 4, gap, 7, gap, gap};
  auto gappedValue = [&](int row) { return gapped[static_cast<std::size_t>(row - 1)]; };
  const Case gapCases[] = {{1, 7, {2, 4}}, {1, 2, {1, 1}}, {5, 7, {5, 5}}};
  for (const Case& c : gapCases) {
    EXPECT_EQ(EnvelopeOf(gappedValue, c.first, c.end), c.expected) << c.first << " to " << c.end;
  }
}

TEST(HitAt, FindsTheBarOrPointUnderTheMouse) {
  // Rows 1 to 10 hold their row number (series 0) and row + 0.5 (series 1); the value axis
  // runs from 0 at pixel 100 to 20 at pixel 0: five pixels a unit.
  const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  HitScene scene;
  scene.rows = 10;
  scene.seriesCount = 2;
  scene.value = [&](int row, int series) {
    return values[static_cast<std::size_t>(row - 1)] + 0.5 * series;
  };
  scene.low = 0.0;
  scene.high = 20.0;
  scene.top = 0.0;
  scene.bottom = 100.0;
  auto y = [](double value) { return 100.0 - 5.0 * value; };
  struct Case {
    const char* name;
    bool bars;
    double x, y;
    std::optional<Hit> expected;
  };
  const Case cases[] = {
      {"inside the left bar", true, 3.8, y(1.0), Hit{4, 0}},
      {"inside the right bar", true, 4.2, y(1.0), Hit{4, 1}},
      {"in the gap between rows", true, 4.5, y(1.0), std::nullopt},
      {"just above a bar", true, 3.8, y(4.0) - 2.0, Hit{4, 0}},
      {"too far above a bar", true, 3.8, y(4.0) - 2.5, std::nullopt},
      {"on a line point", false, 6.0, y(6.5), Hit{6, 1}},
      {"near a line point", false, 6.0, y(6.0) + 1.0, Hit{6, 0}},
      {"far from the line", false, 6.0, y(12.0), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene.bars = c.bars;
    EXPECT_EQ(HitAt(scene, c.x, c.y), c.expected);
  }
  // Drawn as an envelope: the neighbouring pixel columns count too, the ones beyond do not.
  const PixelGroups groups{{1, 4, 7, 11}, {0, 1, 2}};
  scene.groups = &groups;
  scene.bars = false;
  EXPECT_EQ(HitAt(scene, 2.0, y(6.0)), (Hit{6, 0}));
  EXPECT_EQ(HitAt(scene, 2.0, y(8.0)), std::nullopt);
}

TEST(ChartToolTipText, WritesTheValueAsItsValueBoxDoes) {
  struct Case {
    ChannelIndex channel;
    double value;
    bool doubtful;
    const char* expected;
  };
  const Case cases[] = {
      {0, 1234567, false, "#2  Legend: 1234567"},
      {0, 74565.9, false, "#2  Legend: 74565"},
      {1, 1, false, "#2  Legend: True"},
      {14, -100, false, "#2  Legend: -100.00"},
      {14, 0.125, true, "#2  Legend: 0.13 (doubtful)"},
  };
  for (const Case& c : cases) {
    PlotSeries series;
    series.legend = "Legend";
    series.channel = c.channel;
    series.values = {0.0, c.value};
    if (c.doubtful) series.doubtful = {false, true};
    EXPECT_EQ(ChartToolTipText(2, series).toStdString(), c.expected);
  }
}

}  // namespace
}  // namespace kirav
