/*
 * Builds the gaps, in quarter dots, that the lattice tries before a field's first character, then
 * narrows them to the letter gap and the path's most common word space.
 */
#include "decoding/audio/FrameGaps.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kirav::audio {

std::vector<int> FieldGapQuarters(double letterGapDots) {
  const int letter = static_cast<int>(std::lround(4 * letterGapDots));
  std::vector<int> gaps{letter};
  // Word spaces begin one whole dot above the letter gap rounded up: 3.25 dots gives 13 quarters,
  // then 5 to 14 dots (20 to 56 quarters).
  for (int dots = static_cast<int>(std::ceil(letterGapDots)) + 1; dots <= kLongestWordGap; ++dots)
    gaps.push_back(4 * dots);
  return gaps;
}

std::vector<int> KeepMostCommonWordGap(std::span<const int> pathGaps, int letterGapQuarters) {
  std::array<int, kLongestWordGap + 1> count{};
  // Gaps that are not whole dots (timing slips) or are past the longest word space are not
  // counted.
  for (int gap : pathGaps)
    if (gap > letterGapQuarters && gap % 4 == 0 && gap / 4 <= kLongestWordGap) ++count[gap / 4];
  // On a tie, max_element keeps the first, so the shorter word space wins.
  const auto most = std::max_element(count.begin(), count.end());
  if (*most == 0) return {letterGapQuarters};
  return {letterGapQuarters, 4 * static_cast<int>(most - count.begin())};
}

}  // namespace kirav::audio
