/*
 * Pure chart arithmetic with no drawing: axis rounding, bar placement, grouping rows by pixel
 * column, envelopes and hit testing. GroupRowsByPixel and AxisValueAtPixel share one mapping, in
 * which row r's point sits at left + (r - 0.5) * width / rows, with pixels counted from
 * floor(left). HitAt finds ungrouped bars through PlaceOfBar and grouped drawings through a
 * PixelGroups, so its caller must pass the same groups it drew from.
 */
#include "window/ChartGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kirav {
namespace {

// How near (in pixels) the mouse must be to a bar or a line point for its tool tip.
constexpr double kBarReach = 2.0;
// A bar is hit at distance 0 anywhere between zero and its value, while a line point counts only
// at its own height, with twice the reach.
constexpr double kLineReach = 4.0;

}  // namespace

AxisRange RoundRange(double low, double high, int ticks) {
  // Two ticks or fewer still give one step.
  const int steps = std::max(1, ticks - 1);
  // An empty, reversed or NaN range becomes one unit wide from low, which keeps the logarithm's
  // argument positive.
  if (!(high > low)) high = low + 1.0;
  // For example, low 3, high 47 and 5 ticks need 4 steps of at least 11, so magnitude is 10. A
  // step of 10 gives 0 to 40, short of 47; a step of 20 gives 0 to 80, which is returned.
  double magnitude = std::pow(10.0, std::floor(std::log10((high - low) / steps)));
  constexpr std::array<double, 4> kMultiples{1.0, 2.0, 2.5, 5.0};
  // Eight powers of ten are tried before the range is returned as given.
  for (int guard = 0; guard < 8; ++guard, magnitude *= 10.0) {
    for (double multiple : kMultiples) {
      const double step = multiple * magnitude;
      const double start = std::floor(low / step) * step;
      const double end = start + steps * step;
      if (end >= high) return {start, end};
    }
  }
  return {low, high};
}

BarPlace PlaceOfBar(int row, int series, int seriesCount) {
  // With three series, each bar is 0.8/3 wide; in row 2, series 0 spans 1.6 to about 1.867.
  const double width = kBarGroupWidth / std::max(1, seriesCount);
  const double left = row - kBarGroupWidth / 2 + series * width;
  return {left, left + width};
}

PixelGroups GroupRowsByPixel(int rows, double left, double width) {
  PixelGroups groups;
  // For example, 4 rows, left 10.5 and width 2 give points at 10.75, 11.25, 11.75 and 12.25, which
  // fall in pixels 0, 1, 1 and 2, so start is 1, 2, 4 and 5. With no rows, start is just {1}.
  const double scale = width / rows;
  const double origin = std::floor(left);
  int current = -1;
  for (int row = 1; row <= rows; ++row) {
    const int pixel = static_cast<int>(std::floor(left + (row - 0.5) * scale - origin));
    if (pixel != current) {
      groups.start.push_back(row);
      groups.pixel.push_back(pixel);
      current = pixel;
    }
  }
  // The closing rows + 1 lets the last group's end be read as start[g + 1] - 1, like every other
  // group's.
  groups.start.push_back(rows + 1);
  return groups;
}

double AxisValueAtPixel(double pixel, double left, double width, int rows) {
  // Inverts the mapping of GroupRowsByPixel: the offset plus floor(left) minus left gives the
  // area-relative position, which is scaled to rows and shifted by the axis's start of 0.5.
  return 0.5 + (std::floor(left) + pixel - left) / width * rows;
}

Envelope EnvelopeOf(const std::function<double(int row)>& value, int first, int end) {
  // Both rows start at first, so an empty range or one of gaps only reports first.
  Envelope envelope{first, first};
  double low = std::numeric_limits<double>::quiet_NaN();
  double high = low;
  for (int row = first; row < end; ++row) {
    const double v = value(row);
    if (std::isnan(v)) continue;
    // Strict comparisons keep the first row among equal values.
    if (std::isnan(low) || v < low) {
      low = v;
      envelope.lowRow = row;
    }
    if (std::isnan(high) || v > high) {
      high = v;
      envelope.highRow = row;
    }
  }
  return envelope;
}

std::optional<Hit> HitAt(const HitScene& scene, double x, double y) {
  const int rows = scene.rows;
  // No rows, no series or a flat axis gives nothing to hit; the check also keeps pixelY from
  // dividing by zero.
  if (rows <= 0 || scene.seriesCount <= 0 || !(scene.high > scene.low)) return std::nullopt;
  auto pixelY = [&](double value) {
    return scene.bottom -
           (value - scene.low) / (scene.high - scene.low) * (scene.bottom - scene.top);
  };
  // The row nearest x, held to 1..rows, is the only candidate when the drawing is not grouped.
  int firstRow = std::clamp(static_cast<int>(std::lround(x)), 1, rows);
  int lastRow = firstRow;
  if (scene.groups != nullptr) {
    // The rows of the pixel column under the mouse and of its neighbours: the mouse is
    // only good to a pixel.
    const std::vector<int>& start = scene.groups->start;
    // upper_bound runs over start without its closing entry to find firstRow's group. With start
    // 1, 2, 4, 5 and firstRow 3, the group is 1, so the rows run from start[0] = 1 to start[3] - 1
    // = 4.
    const auto found = std::upper_bound(start.begin(), start.end() - 1, firstRow);
    const auto group = static_cast<std::ptrdiff_t>(found - start.begin()) - 1;
    const auto last = static_cast<std::ptrdiff_t>(start.size()) - 1;
    firstRow = start[static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, group - 1))];
    lastRow = start[static_cast<std::size_t>(std::min(last, group + 2))] - 1;
  }
  const double reach = scene.bars ? kBarReach : kLineReach;
  double bestDistance = std::numeric_limits<double>::infinity();
  double bestOffset = 0.0;
  std::optional<Hit> best;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int k = 0; k < scene.seriesCount; ++k) {
      // An ungrouped bar is a candidate only when x lies inside its own span; grouped drawings are
      // matched by pixel column instead.
      if (scene.bars && scene.groups == nullptr) {
        const BarPlace place = PlaceOfBar(row, k, scene.seriesCount);
        if (x < place.left || x > place.right) continue;
      }
      const double value = scene.value(row, k);
      if (std::isnan(value)) continue;  // a gap: nothing to point at
      const double valueY = pixelY(value);
      double distance = std::abs(y - valueY);
      if (scene.bars) {
        const double zeroY = pixelY(0.0);
        const double top = std::min(valueY, zeroY);
        const double bottom = std::max(valueY, zeroY);
        // Inside the span from zero to the value the distance is 0; outside it, the distance is to
        // the nearer end.
        distance = y < top ? top - y : (y > bottom ? y - bottom : 0.0);
      }
      const double offset = std::abs(row - x);
      // A tie in distance goes to the row nearest x. A later series with equal distance and offset
      // does not replace an earlier one.
      if (distance < bestDistance || (distance == bestDistance && offset < bestOffset)) {
        bestDistance = distance;
        bestOffset = offset;
        best = Hit{row, k};
      }
    }
  }
  // Even the nearest candidate is dropped when it lies beyond the reach.
  if (!best || bestDistance > reach) return std::nullopt;
  return best;
}

}  // namespace kirav
