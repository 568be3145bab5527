#pragma once
// A keyer's phase at the start of each element moves on by the same step per unit: nothing
// when its oscillator runs on through the gaps, a fixed turn when it starts every element
// afresh on a sample grid. Found from the elements a first decision of the frame keyed; when
// they keep to it, each later slot is weighed against the phase its decided neighbours show.
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

#include "decoding/audio/FrameSlots.h"

namespace kirav::audio {

// An element a decision keyed: start and length in units after the header's start, and the
// start on the keyer's own grid (the path's timing slips taken out).
struct KeyedElement {
  double start, length, gridStart;
  bool operator<(const KeyedElement& o) const { return start < o.start; }
};

class KeyerPhase {
 public:
  using Complex = std::complex<double>;

  // The phase step per unit that lines up `keyed` (sorted by start) best, read from `slots`.
  // Returns how well it lines them up: their sum turned back by it over their energy (0 when
  // too few were heard). The phase is known from then on when that is enough.
  double Find(const std::vector<KeyedElement>& keyed, const FrameSlots& slots);
  void Forget() { known_ = false; }

  bool Known() const { return known_; }
  // The phase's step per unit, radians, once known.
  double Step() const { return step_; }
  // The end of the last element decided, in units: slots past it are weighed on their own.
  double End() const { return end_; }

  // The decided elements within reach of a slot, but those it overlaps, turned to the phase
  // the slot would have at its start. The nearer an element, the more it weighs (falling
  // linearly to nothing at the reach).
  Complex Reference(double start, double length) const;

 private:
  // Where the tone drifts, the phase moves on by a little more or less than the frame's step
  // per unit, and by how much changes along the frame: per stretch of a few units, the extra
  // turn per unit that best lines up the decided elements around it.
  void FitLocalSlopes();

  bool known_ = false;
  double step_ = 0;
  double end_ = 0;
  // The decided elements (start, length), their slips off the keyer's grid, and their slots
  // turned back by the step.
  std::vector<std::pair<double, double>> elements_;
  std::vector<double> slip_;
  std::vector<Complex> turned_;
  // Per stretch of kSlopeBlock units: the phase's extra turn per unit there, and whether the
  // elements around agree on one.
  std::vector<double> localSlope_;
  std::vector<bool> localCoherent_;
};

}  // namespace kirav::audio
