#pragma once
// A frame's soft values: for each quarter unit after the header's start, the log-likelihood
// ratio that a dot, and that a dash, starts there, read from the baseband ticks against the
// noise heard in the header's gaps and the keyed level heard about each unit.
#include <complex>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "decoding/audio/HeaderSearch.h"
#include "decoding/audio/KeyerTiming.h"
#include "decoding/audio/TickHistory.h"

namespace kirav::audio {

// The logarithm of the modified Bessel function I0 (a polynomial fit, to 1e-7 or so).
double LogBesselI0(double x);

// The log-likelihood ratio of "keyed" against "not keyed" for the magnitude y of a coherent
// sum, when keying adds amplitude a and the noise has variance v.
double KeyedLlr(double y, double a, double v);

// The units either side of a unit whose strongest slots give the keyed level there.
inline constexpr int kSlotLevelReach = 24;

class FrameSlots {
 public:
  using Complex = std::complex<double>;
  // The keying's phase about a slot (start and length in units): the decided elements around
  // it turned to the phase the slot would have at its start.
  using PhaseReference = std::function<Complex(double start, double length)>;

  // The frame whose header starts at tick `frameStart`, `unit` ticks a dot, keyed by `timing`.
  // `steadyMixer` takes the frame as if mixed at one frequency throughout, the mixer's when
  // the frame began (`mixerTickStep` radians a tick when nothing before the frame is kept):
  // the tone search may have moved the mixer since, and each move turns the phase of all
  // after it. Else as the mixer, which follows the tone, gave it.
  void Prepare(const TickHistory& history, std::int64_t frameStart, double unit,
               const HeaderTemplate& header, const KeyerTiming& timing, bool steadyMixer,
               double mixerTickStep);

  // The coherent sum of a slot after the frame's start, in units, and its ticks; nothing where
  // the signal has not been heard.
  std::optional<Complex> Slot(double startUnit, double lengthUnits, double& ticks) const;

  // The soft values of every slot for the keyed level per unit (a2: keyed power per tick
  // times the ticks of a unit). Where `reference` is given, slots ending by `referenceEnd`
  // (units) are weighed against the phase it shows.
  void SetLevels(std::vector<double> level, const KeyerTiming& timing, int headerQuarters,
                 const PhaseReference& reference = {}, double referenceEnd = 0);

  // Per quarter unit: the log-likelihood ratio that a dot, and that a dash, starts there.
  const std::vector<double>& Dot() const { return dot_; }
  const std::vector<double>& Dash() const { return dash_; }
  // The most any keying could gain up to quarter q: dots and dashes wherever they fit, a unit
  // apart at least.
  double Reach(int q) const;
  // The dots' gains up to quarter q, a quarter of each: what keying there looks like.
  double Potential(int q) const;

  // Per unit: keyed power per tick times a unit's ticks, and that over the noise (a dot's
  // keyed energy over the noise).
  const std::vector<double>& Level() const { return level_; }
  const std::vector<double>& UnitSnr() const { return unitSnr_; }
  // A tick's noise power, a unit's ticks, and the keyed amplitude per tick where the frame's
  // first character starts.
  double Noise() const { return noise_; }
  double UnitTicks() const { return unitTicks_; }
  double FrameLevel() const { return frameLevel_; }

 private:
  double unit_ = 0;
  std::vector<Complex> rotated_;  // running sum of the frame's ticks, residual turn taken out
  std::vector<double> dot_, dash_, potential_, reach_;
  std::vector<double> unitSnr_, level_;
  double noise_ = 0, unitTicks_ = 0, frameLevel_ = 0;
};

}  // namespace kirav::audio
