#pragma once
// The keying's speed and level from the baseband: the noise floor, the keyed tone's level and
// the dot length over the last twenty seconds, and the dot length the decoder goes by, once a
// first estimate has been confirmed.
#include <optional>
#include <vector>

#include "decoding/audio/TickHistory.h"

namespace kirav::audio {

// What the last seconds of the baseband show.
struct KeyingEstimate {
  double noise = 0;             // the noise's envelope energy per tick (a tick's coherent sum)
  std::optional<double> level;  // the keyed tone's amplitude per tick, when keying stands out
  std::optional<double> unit;   // ticks per dot, when the keying fits one well
};

// From the last twenty seconds of `history` (ticks at `tickRate` a second); nothing before
// two seconds are there. The envelope is smoothed over several lengths; the dot length comes
// from the longest smoothing that still keeps the dots apart: weak signals need it long.
std::optional<KeyingEstimate> EstimateKeying(const TickHistory& history, double tickRate);

// The dot length the decoder goes by: the first estimate once the next confirms it, then
// each one, and the median of the last few.
class SpeedTracker {
 public:
  // Takes an estimate (ticks per dot); true when it is the dot length from now on.
  bool Take(double unit);
  // The dot length taken last, 0 before one is; the median of the last ones taken.
  double Unit() const { return unit_; }
  double Median() const { return median_; }

 private:
  double unit_ = 0, median_ = 0;
  std::optional<double> candidate_;  // the last estimate
  std::vector<double> recent_;       // the last ones taken
};

}  // namespace kirav::audio
