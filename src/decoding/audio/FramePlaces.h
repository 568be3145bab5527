#pragma once
// Where a decided frame's characters stand among its fields. The lattice reads a character by
// its keying, but which field it lands in is the count of characters before it: where the
// keying before was too weak to be read (a fade, a null), another count may fit it about as
// well, and every character after, however clean, may stand a place or more off.
#include <vector>

#include "decoding/audio/FrameLattice.h"

namespace kirav::audio {

// Per character of the best path: how much better the best path did up to the character's end
// than any path of the lattice with another number of characters ending there (within a
// quarter unit either way), and no more than the margin of the character before; infinite
// where none does.
std::vector<double> PlaceMargins(const FrameDecode& d);

}  // namespace kirav::audio
