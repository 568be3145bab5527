#pragma once
// The silences a keyer may leave before each character of a frame, in quarter dots: the
// letter gap inside a field, and where a field starts also a word space of any length up to the
// longest, until a first decision has shown which one the keyer uses.
#include <span>
#include <vector>

namespace kirav::audio {

// The longest word space a beacon may key between two fields, in dots (7 by the book, 10 from
// some keyers, up to 14 from others).
inline constexpr int kLongestWordGap = 14;

// The gaps before a character that starts a field, for the keyer's letter gap in dots (a
// multiple of a quarter): the letter gap first, then every whole number of dots from the next
// one above it up to the longest word space.
std::vector<int> FieldGapQuarters(double letterGapDots);

// The gaps kept where a field starts once a first decision has found the frame's word space:
// the letter gap and the word space most of the path's gaps (quarter dots, timing slips taken
// out) are, or the letter gap alone when no gap is a longer whole number of dots.
std::vector<int> KeepMostCommonWordGap(std::span<const int> pathGaps, int letterGapQuarters);

}  // namespace kirav::audio
