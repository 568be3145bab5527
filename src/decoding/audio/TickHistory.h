#pragma once
// The baseband the decoder reads: one complex "tick" per millisecond from the mixer, with the
// mixer's phase at each, and running sums that give the coherent sum and the keying envelope's
// energy over any stretch in constant time. Ticks are counted from the start of the recording;
// the oldest are dropped once nothing will read them again, so memory stays flat.
#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kirav::audio {

// One baseband sample per millisecond: a dot at the fastest keying (40 WPM, 30 ms) still
// spans many ticks, and a minute of them is small.
inline constexpr double kTickSeconds = 0.001;
// The keying envelope is the energy of the coherent sum over this many ticks: long enough to
// lift a weak tone out of the noise, short against the shortest dot.
inline constexpr int kNarrowTicks = 8;

class TickHistory {
 public:
  using Complex = std::complex<double>;

  TickHistory();

  // Appends the next tick and the mixer's phase (unwrapped, radians) at its end.
  void Add(Complex z, double mixerPhase);

  // Drops the ticks before `from` when that frees a minute of them or more (erasing the front
  // copies all that is kept, so it is done seldom); true when it dropped.
  bool DropBefore(std::int64_t from);

  // The first tick kept and the tick after the last one.
  std::int64_t Base() const { return base_; }
  std::int64_t Available() const { return base_ + static_cast<std::int64_t>(ticks_.size()); }
  // Where a kept tick stands in the buffers.
  std::size_t Index(std::int64_t tick) const { return static_cast<std::size_t>(tick - base_); }
  std::int64_t Clamp(std::int64_t tick) const { return std::clamp(tick, base_, Available()); }

  // A kept tick and the mixer's phase at its end.
  std::complex<float> Tick(std::int64_t tick) const { return ticks_[Index(tick)]; }
  double Phase(std::int64_t tick) const { return phase_[Index(tick)]; }

  // The envelope's energy summed over ticks [a, b), the part kept.
  double Energy(std::int64_t a, std::int64_t b) const {
    a = Clamp(a);
    b = Clamp(b);
    return b > a ? prefixEnergy_[Index(b)] - prefixEnergy_[Index(a)] : 0.0;
  }
  // The envelope's energy summed over the kept ticks before `tick`, a kept tick or the one
  // after the last: Energy(a, b) is EnergyBefore(b) - EnergyBefore(a) there, with no clamping
  // (for the header search's inner loops, where the ends are known to be kept).
  double EnergyBefore(std::int64_t tick) const { return prefixEnergy_[Index(tick)]; }
  // The coherent sum of ticks [a, b), the part kept.
  Complex Sum(std::int64_t a, std::int64_t b) const {
    a = Clamp(a);
    b = Clamp(b);
    return b > a ? prefixSum_[Index(b)] - prefixSum_[Index(a)] : Complex{};
  }

 private:
  std::vector<std::complex<float>> ticks_;
  std::vector<double> phase_;
  // Running sums from base_ on: element i is the sum of the ticks before base_ + i.
  std::vector<Complex> prefixSum_;
  std::vector<double> prefixEnergy_;
  std::int64_t base_ = 0;
};

}  // namespace kirav::audio
