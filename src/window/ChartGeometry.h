#pragma once
// The chart's geometry, apart from any drawing: the rounding of the value axis, the place of
// a bar, the grouping of rows into pixel columns with each column's envelope, and which bar
// or point lies under the mouse. Rows are numbered from 1 and stand at category-axis values
// 1, 2, ...; the axis runs from 0.5 to rows + 0.5.
#include <functional>
#include <optional>
#include <vector>

namespace kirav {

struct AxisRange {
  double low = 0.0;
  double high = 1.0;
  bool operator==(const AxisRange&) const = default;
};

// The range from `low` to `high` cut into `ticks - 1` equal steps of a round size (1, 2, 2.5
// or 5 times a power of ten), from a multiple of the step at or below `low`.
AxisRange RoundRange(double low, double high, int ticks);

// Share of a category that the bars of one row take together; the rest is the gap.
inline constexpr double kBarGroupWidth = 0.8;

// Where the bar of series k (from 0) of `seriesCount` stands in row `row`, in axis units.
struct BarPlace {
  double left = 0.0;
  double right = 0.0;
  double Middle() const { return (left + right) / 2; }
  bool operator==(const BarPlace&) const = default;
};
BarPlace PlaceOfBar(int row, int series, int seriesCount);

// The rows grouped by the pixel column their point falls into, for a plot area starting at
// pixel `left` and `width` pixels wide: group g holds rows start[g] to start[g + 1] - 1 and
// lies in pixel column pixel[g] (counted from the area's first whole column). `start` ends
// with rows + 1.
struct PixelGroups {
  std::vector<int> start;
  std::vector<int> pixel;
  bool operator==(const PixelGroups&) const = default;
};
PixelGroups GroupRowsByPixel(int rows, double left, double width);

// The category-axis value at a pixel offset from the first whole pixel column of an area
// starting at `left`, `width` wide, holding `rows` rows.
double AxisValueAtPixel(double pixel, double left, double width, int rows);

// The rows with the smallest and the largest value among rows first to end - 1 (the first of
// equal ones). Gaps (NaN) are passed over; rows of gaps only give `first` for both.
struct Envelope {
  int lowRow = 0;
  int highRow = 0;
  bool operator==(const Envelope&) const = default;
};
Envelope EnvelopeOf(const std::function<double(int row)>& value, int first, int end);

// What the mouse may point at.
struct HitScene {
  int rows = 0;
  int seriesCount = 0;
  bool bars = true;
  // Set when the drawing is an envelope of pixel columns; the mouse then reaches the rows of
  // the column under it and of its neighbours.
  const PixelGroups* groups = nullptr;
  std::function<double(int row, int series)> value;
  // The value axis in pixels: the value `low` stands at pixel y `bottom`, `high` at `top`.
  double low = 0.0, high = 1.0, top = 0.0, bottom = 1.0;
};
struct Hit {
  int row = 0;
  int series = 0;
  bool operator==(const Hit&) const = default;
};
// The bar or line point nearest to the mouse at category-axis value `x` and pixel height `y`:
// within 2 pixels of a bar (inside its width), 4 of a line point; none when nothing is that
// near. A gap (NaN) is never hit.
std::optional<Hit> HitAt(const HitScene& scene, double x, double y);

}  // namespace kirav
