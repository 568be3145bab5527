/*
 * Retunes the mixer by setting the per-sample rotation and phase step that carry the tone to 0 Hz.
 */
#include "decoding/audio/ToneMixer.h"

#include <numbers>

namespace kirav::audio {

void ToneMixer::SetTone(double hz) {
  tone_ = hz;
  const double w = -2 * std::numbers::pi * hz / rate_;
  turn_ = Complex(std::cos(w), std::sin(w));
  step_ = w;
}

}  // namespace kirav::audio
