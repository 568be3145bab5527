#pragma once
// Mixes the beacon's tone down to complex baseband, one "tick" per few samples (a
// millisecond's worth), and follows the mixer's phase so that a retuned tone can be undone.
#include <cmath>
#include <complex>
#include <optional>

namespace kirav::audio {

class ToneMixer {
 public:
  using Complex = std::complex<double>;

  struct Tick {
    Complex z;     // the tone at baseband: amplitude and phase against the mixer
    double phase;  // the mixer's phase at the tick's end, unwrapped, radians
  };

  // `tickSamples` samples (at `sampleRate` Hz) to a tick.
  ToneMixer(double sampleRate, int tickSamples) : rate_(sampleRate), tickSamples_(tickSamples) {}

  // From the next sample on, mixes `hz` to 0 Hz.
  void SetTone(double hz);
  // The tone mixed down, 0 before one is set.
  double ToneHz() const { return tone_; }
  // The mixer's phase step over a tick, radians.
  double TickPhaseStep() const { return step_ * tickSamples_; }

  // Takes the next sample; a tick when it completes one. Each tick is the mixed signal under
  // a triangle two ticks wide: the image at twice the tone, which a plain sum per tick lets
  // through, stays 17 dB down or more.
  std::optional<Tick> Mix(double x) {
    const Complex v = x * osc_;
    acc_ += v;
    moment_ += static_cast<double>(fill_) * v;
    osc_ *= turn_;
    phase_ += step_;
    if (++fill_ < tickSamples_) return std::nullopt;
    osc_ /= std::abs(osc_);
    const double m = tickSamples_;
    const Complex rising = moment_ / m;  // weights k/m over this tick
    const Complex z = (lastRising_ + acc_ - rising) / m;
    lastRising_ = rising;
    acc_ = 0;
    moment_ = 0;
    fill_ = 0;
    return Tick{z, phase_};
  }

 private:
  double rate_;
  int tickSamples_;
  double tone_ = 0;
  Complex osc_{1, 0}, turn_{1, 0}, acc_{}, moment_{}, lastRising_{};
  int fill_ = 0;
  double phase_ = 0, step_ = 0;  // unwrapped phase, and its step per sample
};

}  // namespace kirav::audio
