#include "decoding/audio/FrameSlots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "decoding/BeaconFormat.h"
#include "decoding/audio/FrameGaps.h"
#include "decoding/audio/MorseCode.h"

namespace kirav::audio {
namespace {

// The longest a frame can take after its header, in units: every character the longest
// hexadecimal one (a zero) after the longest letter gap, every field after the longest word
// space, and 16 units to spare.
int LongestFrameUnits() {
  constexpr std::string_view kHeader = kBeaconHeader;
  int fields = 0, characters = 0;
  for (const ModeLayout& layout : kModeLayouts) {
    fields = std::max(fields, static_cast<int>(layout.fields.size()) + 1);
    characters = std::max(characters, layout.length - static_cast<int>(kHeader.size()));
  }
  const double zero = PatternUnits(MorsePattern('0')) + kLongestLetterGap;
  return static_cast<int>(characters * zero + fields * (kLongestWordGap - kLongestLetterGap)) + 16;
}

}  // namespace

// The coefficients are the usual polynomial fits of I0 below and above 3.75 (Abramowitz and
// Stegun 9.8.1 and 9.8.2).
double LogBesselI0(double x) {
  if (x < 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    return std::log(
        1 + t * (3.5156229 +
                 t * (3.0899424 +
                      t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813))))));
  }
  const double t = 3.75 / x;
  return x - 0.5 * std::log(x) +
         std::log(
             0.39894228 +
             t * (0.01328592 +
                  t * (0.00225319 +
                       t * (-0.00157565 +
                            t * (0.00916281 +
                                 t * (-0.02057706 +
                                      t * (0.02635537 + t * (-0.01647633 + t * 0.00392377))))))));
}

double KeyedLlr(double y, double a, double v) {
  if (v <= 0) return 0;
  return LogBesselI0(2 * a * y / v) - a * a / v;
}

void FrameSlots::Prepare(const TickHistory& history, std::int64_t frameStart, double unit,
                         const HeaderTemplate& header, const KeyerTiming& timing, bool steadyMixer,
                         double mixerTickStep) {
  unit_ = unit;
  const double u = unit;
  const int headerQuarters = static_cast<int>(std::lround(4 * header.units));
  // Longer dashes make a longer frame.
  const int frameUnits = static_cast<int>(LongestFrameUnits() * std::max(1.0, timing.dash / 3)) + 1;
  // Nine units to spare after the longest frame: the keying that follows an ending weighs in.
  const int quarters = 4 * (headerQuarters / 4 + frameUnits + 9);
  dot_.assign(static_cast<std::size_t>(quarters), 0.0);
  dash_.assign(static_cast<std::size_t>(quarters), 0.0);
  const double t0 = static_cast<double>(frameStart);
  const std::int64_t avail = history.Available();
  const std::int64_t last =
      std::min(avail, frameStart + static_cast<std::int64_t>(quarters / 4.0 * u) + 2);
  // The frame as if mixed at one frequency throughout, the mixer's when the frame began: a
  // keyer that starts every element afresh keeps to a phase step per unit only so.
  std::vector<Complex> steady;
  steady.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, last - frameStart)));
  if (frameStart < last) {
    const std::size_t i0 = history.Index(frameStart);
    const double theta0 = history.Phase(frameStart);
    const double omega = i0 > 0 ? theta0 - history.Phase(frameStart - 1) : mixerTickStep;
    for (std::int64_t n = frameStart; n < last; ++n) {
      const double drift =
          steadyMixer ? theta0 + omega * static_cast<double>(n - frameStart) - history.Phase(n)
                      : 0.0;
      steady.push_back(Complex(history.Tick(n)) * std::polar(1.0, drift));
    }
  }
  auto steadySum = [&](std::int64_t a, std::int64_t b) {
    Complex sum{};
    for (std::int64_t n = std::max(a, frameStart); n < std::min(b, last); ++n)
      sum += steady[static_cast<std::size_t>(n - frameStart)];
    return sum;
  };
  // The residual frequency error from the header's keyed ticks (a fifth of a unit clear of
  // each element's edges), removed by a rotation.
  Complex turn{};
  for (auto [a, b] : header.on) {
    const auto ta = static_cast<std::int64_t>(t0 + (a + 0.2) * u);
    const auto tb = static_cast<std::int64_t>(t0 + (b - 0.2) * u);
    for (std::int64_t n = history.Clamp(ta); n + 2 * kNarrowTicks <= history.Clamp(tb);
         n += kNarrowTicks)
      turn += steadySum(n + kNarrowTicks, n + 2 * kNarrowTicks) *
              std::conj(steadySum(n, n + kNarrowTicks));
  }
  const double dphi = std::abs(turn) > 0 ? std::arg(turn) / kNarrowTicks : 0.0;
  rotated_.assign(1, Complex{});
  for (std::int64_t n = frameStart; n < last; ++n) {
    const double phase = -dphi * static_cast<double>(n - frameStart);
    rotated_.push_back(rotated_.back() +
                       steady[static_cast<std::size_t>(n - frameStart)] * std::polar(1.0, phase));
  }
  // Noise of a one-unit sum from the header's gaps (a quarter unit clear of the edges).
  double noiseSum = 0, noiseTicks = 0;
  for (auto [a, b] : header.off) {
    double ticks = 0;
    if (auto s = Slot(a + 0.25, b - a - 0.5, ticks)) {
      noiseSum += std::norm(*s);
      noiseTicks += ticks;
    }
  }
  const double perTick = noiseSum / std::max(1.0, noiseTicks);
  double unitTicks = 0;
  Slot(0, 1, unitTicks);
  if (unitTicks <= 0) unitTicks = u;
  // The keyed level per unit slot, following slow fading: per four units, the mean of the
  // strongest 40 % of the slots within kSlotLevelReach units (fewer than half a frame's units
  // are keyed), from eight slots heard at least.
  const int units = quarters / 4;
  std::vector<double> slotEnergy(static_cast<std::size_t>(units), -1);
  for (int k = 0; k < units; ++k) {
    double ticks = 0;
    if (auto s = Slot(k, 1, ticks))
      slotEnergy[static_cast<std::size_t>(k)] = std::norm(*s) / ticks - perTick;
  }
  std::vector<double> level(static_cast<std::size_t>(units), 0);
  std::vector<double> window;
  for (int k = 0; k < units; k += 4) {
    window.clear();
    for (int j = std::max(0, k - kSlotLevelReach); j < std::min(units, k + kSlotLevelReach); ++j)
      if (slotEnergy[static_cast<std::size_t>(j)] > -0.5 * perTick ||
          slotEnergy[static_cast<std::size_t>(j)] >= 0)
        window.push_back(slotEnergy[static_cast<std::size_t>(j)]);
    double a2 = 0;
    if (window.size() >= 8) {
      const auto cut = static_cast<long>(window.size() * 6 / 10);
      std::nth_element(window.begin(), window.begin() + cut, window.end());
      double sum = 0;
      for (auto it = window.begin() + cut; it != window.end(); ++it) sum += *it;
      a2 = std::max(0.0, sum / static_cast<double>(window.end() - (window.begin() + cut)));
    }
    for (int j = k; j < std::min(units, k + 4); ++j) level[static_cast<std::size_t>(j)] = a2;
  }
  noise_ = perTick;
  unitTicks_ = unitTicks;
  SetLevels(std::move(level), timing, headerQuarters);
}

std::optional<FrameSlots::Complex> FrameSlots::Slot(double startUnit, double lengthUnits,
                                                    double& ticks) const {
  const double u = unit_;
  const auto covered = static_cast<std::int64_t>(rotated_.size()) - 1;
  const auto a = static_cast<std::int64_t>(std::lround(startUnit * u));
  const auto b = static_cast<std::int64_t>(std::lround((startUnit + lengthUnits) * u));
  if (a < 0 || b > covered || b <= a) return std::nullopt;
  ticks = static_cast<double>(b - a);
  return rotated_[static_cast<std::size_t>(b)] - rotated_[static_cast<std::size_t>(a)];
}

void FrameSlots::SetLevels(std::vector<double> level, const KeyerTiming& timing, int headerQuarters,
                           const PhaseReference& reference, double referenceEnd) {
  const int quarters = static_cast<int>(dot_.size());
  const int units = static_cast<int>(level.size());
  const double perTick = noise_, unitTicks = unitTicks_;
  // Amplitude per tick squared equals a2 / unitTicks.
  for (int q = 0; q < quarters; ++q) {
    const double startUnit = q / 4.0;
    const double a2 = level[static_cast<std::size_t>(std::min(units - 1, q / 4))];
    const double amp = std::sqrt(a2 / unitTicks);  // per tick
    double ticks = 0;
    for (const bool dash : {false, true}) {
      std::vector<double>& llr = dash ? dash_ : dot_;
      const double length = dash ? timing.DashOn() : timing.DotOn();
      const auto s = Slot(startUnit, length, ticks);
      if (!s) continue;
      if (reference && startUnit + length <= referenceEnd) {
        // The keying's phase from the elements decided around: the slot's sum and theirs
        // turned to its start add up where it is keyed.
        const Complex r = reference(startUnit, length);
        llr[static_cast<std::size_t>(q)] = LogBesselI0(2 * amp * std::abs(*s + r) / perTick) -
                                           LogBesselI0(2 * amp * std::abs(r) / perTick) -
                                           amp * amp * ticks / perTick;
      } else {
        llr[static_cast<std::size_t>(q)] = KeyedLlr(std::abs(*s), amp * ticks, perTick * ticks);
      }
    }
  }
  potential_.assign(1, 0.0);
  for (double llr : dot_) potential_.push_back(potential_.back() + std::max(0.0, llr) / 4);
  // The most any keying could gain up to each quarter: dots and dashes wherever they fit,
  // a unit apart at least. Ranks paths that have come different distances.
  // From one element's start to the next one's: a dot and a unit's silence, a dash and one.
  const int afterDot = 8, afterDash = static_cast<int>(std::lround(4 * (timing.dash + 1)));
  reach_.assign(static_cast<std::size_t>(quarters + afterDash + 1), 0.0);
  for (int q = 0; q < quarters; ++q) {
    const double here = reach_[static_cast<std::size_t>(q)];
    auto lift = [&](int at, double v) {
      double& p = reach_[static_cast<std::size_t>(at)];
      p = std::max(p, v);
    };
    lift(q + 1, here);
    lift(q + afterDot, here + std::max(0.0, dot_[static_cast<std::size_t>(q)]));
    lift(q + afterDash, here + std::max(0.0, dash_[static_cast<std::size_t>(q)]));
  }
  reach_.resize(static_cast<std::size_t>(quarters) + 1);
  frameLevel_ = std::sqrt(
      level.empty()
          ? 0
          : level[static_cast<std::size_t>(std::min(units - 1, headerQuarters / 4))] / unitTicks);
  level_ = level;
  for (double& a2 : level) a2 /= std::max(perTick, std::numeric_limits<double>::min());
  unitSnr_ = std::move(level);
}

double FrameSlots::Reach(int q) const {
  return reach_[static_cast<std::size_t>(std::clamp(q, 0, static_cast<int>(reach_.size()) - 1))];
}

double FrameSlots::Potential(int q) const {
  return potential_[static_cast<std::size_t>(
      std::clamp(q, 0, static_cast<int>(potential_.size()) - 1))];
}

}  // namespace kirav::audio
