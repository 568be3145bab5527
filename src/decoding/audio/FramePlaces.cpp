#include "decoding/audio/FramePlaces.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace kirav::audio {
namespace {

// A path of another count ending this close to the character is the same keying read: the
// lattice places each character with a slip of a quarter unit.
constexpr int kSameEndQuarters = 1;

}  // namespace

std::vector<double> PlaceMargins(const FrameDecode& d) {
  const std::size_t levels = d.allowed.size();
  std::vector<double> margins(levels, std::numeric_limits<double>::infinity());
  if (d.bestEnd < 0) return margins;
  const std::vector<const LatticeNode*> path = FrameLattice::BestPath(d);
  for (std::size_t i = 0; i < levels; ++i) {
    const LatticeNode& n = *path[i];
    for (std::size_t other = 1; other <= levels; ++other) {
      if (other == i + 1) continue;
      const std::vector<LatticeNode>& level = d.levels[other];
      auto it = std::lower_bound(level.begin(), level.end(), n.q - kSameEndQuarters,
                                 [](const LatticeNode& node, int q) { return node.q < q; });
      for (; it != level.end() && it->q <= n.q + kSameEndQuarters; ++it)
        margins[i] = std::min(margins[i], n.score - it->score);
    }
    // The count up to a character holds the count up to the one before: a place is no surer
    // than those before it. A later word space may rule out a count off by less than a field,
    // but not one off by a whole field, and the beam need not keep the path that shows it.
    if (i > 0) margins[i] = std::min(margins[i], margins[i - 1]);
  }
  return margins;
}

}  // namespace kirav::audio
