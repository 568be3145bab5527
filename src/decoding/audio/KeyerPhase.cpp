#include "decoding/audio/KeyerPhase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kirav::audio {
namespace {

// A frame's keying keeps to one phase step per unit when its elements, turned back by it, add
// up to this many times their energy (about 8 at most for elements of unrelated phases).
constexpr double kPhaseCoherence = 30;
// Units either side of a slot whose decided elements show the phase it must have.
constexpr double kPhaseReach = 24;
// The local turn of the phase per unit: fitted per stretch of kSlopeBlock units to the
// decided elements within kSlopeReach units, up to kMaxSlope radians per unit either way; the
// elements agree on one when they add up to kLocalCoherence times their energy (four or so
// for elements of unrelated phases).
constexpr double kSlopeBlock = 8;
constexpr double kSlopeReach = 48;
constexpr double kMaxSlope = 0.6;
constexpr double kLocalCoherence = 6;

// Where `power` peaks in [from, to]: the best of a grid of `step`, then narrowed by halving
// steps about it down to `finest`. Returns the place and the power there.
template <typename Power>
std::pair<double, double> Peak(Power&& power, double from, double to, double step, double finest) {
  double best = 0, at = from;
  for (int i = 0; from + i * step <= to + 1e-9; ++i) {
    if (const double p = power(from + i * step); p > best) {
      best = p;
      at = from + i * step;
    }
  }
  for (double h = step / 2; h > finest; h /= 2) {
    const double l = power(at - h), r = power(at + h);
    if (l > best && l >= r) {
      best = l;
      at -= h;
    } else if (r > best) {
      best = r;
      at += h;
    }
  }
  return {at, best};
}

}  // namespace

double KeyerPhase::Find(const std::vector<KeyedElement>& keyed, const FrameSlots& slots) {
  known_ = false;
  std::vector<Complex> byUnit;
  double energy = 0;
  for (auto [start, length, gridStart] : keyed) {
    double ticks = 0;
    const auto s = slots.Slot(start, length, ticks);
    if (!s) continue;
    const auto k = static_cast<std::size_t>(std::max(0L, std::lround(gridStart)));
    if (byUnit.size() <= k) byUnit.resize(k + 1);
    byUnit[k] += *s;
    energy += std::norm(*s);
  }
  // Sixteen units of keying at least, for a step told to a fraction of a turn.
  if (byUnit.size() < 16 || energy <= 0) return 0;
  // The grid of steps tried first: 2048 a turn, then narrowed to a millionth of a radian.
  constexpr int kSteps = 2048;
  auto power = [&](double step) {
    Complex sum{}, turn{1, 0};
    const Complex by = std::polar(1.0, -step);
    for (const Complex& v : byUnit) {
      sum += v * turn;
      turn *= by;
    }
    return std::norm(sum);
  };
  constexpr double kGrid = 2 * std::numbers::pi / kSteps;
  const auto [bestStep, best] =
      Peak(power, -std::numbers::pi, std::numbers::pi - kGrid, kGrid, 1e-6);
  const double coherence = best / energy;
  if (coherence < kPhaseCoherence) return coherence;
  step_ = bestStep;
  elements_.clear();
  slip_.clear();
  turned_.clear();
  for (auto [start, length, gridStart] : keyed) {
    double ticks = 0;
    const auto s = slots.Slot(start, length, ticks);
    if (!s) continue;
    elements_.emplace_back(start, length);
    slip_.push_back(start - gridStart);
    turned_.push_back(*s * std::polar(1.0, -step_ * gridStart));
  }
  FitLocalSlopes();
  end_ = keyed.back().start + keyed.back().length;
  known_ = true;
  return coherence;
}

void KeyerPhase::FitLocalSlopes() {
  const double end = elements_.empty() ? 0 : elements_.back().first + 4;
  const auto blocks = static_cast<std::size_t>(end / kSlopeBlock) + 1;
  localSlope_.assign(blocks, 0.0);
  localCoherent_.assign(blocks, false);
  std::vector<std::pair<double, Complex>> near;  // offset from the centre, weighted sum
  for (std::size_t b = 0; b < blocks; ++b) {
    const double centre = (static_cast<double>(b) + 0.5) * kSlopeBlock;
    near.clear();
    double incoherent = 0;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
      const double d = elements_[i].first - centre;
      if (std::abs(d) >= kSlopeReach) continue;
      const double w = 1 - std::abs(d) / kSlopeReach;
      near.emplace_back(d, w * turned_[i]);
      incoherent += std::norm(w * turned_[i]);
    }
    // Four elements at least: fewer line up by chance.
    if (near.size() < 4 || incoherent <= 0) continue;
    auto power = [&](double slope) {
      Complex sum{};
      for (auto [d, v] : near) sum += v * std::polar(1.0, -slope * d);
      return std::norm(sum);
    };
    // A grid of 0.02 radians per unit (a fraction of a turn over the reach), narrowed to 1e-4.
    const auto [bestSlope, best] = Peak(power, -kMaxSlope, kMaxSlope, 0.02, 1e-4);
    localSlope_[b] = bestSlope;
    localCoherent_[b] = best >= kLocalCoherence * incoherent;
  }
}

KeyerPhase::Complex KeyerPhase::Reference(double start, double length) const {
  const auto b = std::min(localSlope_.size() - 1,
                          static_cast<std::size_t>(std::max(0.0, start) / kSlopeBlock));
  if (!localCoherent_[b]) return {};
  const double slope = localSlope_[b];
  auto first = [&](double unit) {
    return static_cast<std::size_t>(
        std::lower_bound(elements_.begin(), elements_.end(), std::make_pair(unit, -1.0)) -
        elements_.begin());
  };
  Complex total{};
  for (std::size_t i = first(start - kPhaseReach); i < elements_.size(); ++i) {
    const auto [x, elementLength] = elements_[i];
    if (x >= start + kPhaseReach) break;
    // Not the elements overlapping the slot: starting before its end and ending after its start.
    if (x < start + length && x + elementLength > start) continue;
    const double d = x - start;
    total += (1 - std::abs(d) / kPhaseReach) * turned_[i] * std::polar(1.0, -slope * d);
  }
  // The slot on the keyer's grid: as slipped as the decided element nearest before it.
  const std::size_t near = first(start + 0.5);
  const double slip = near > 0 ? slip_[near - 1] : 0.0;
  return total * std::polar(1.0, step_ * std::round(start - slip));
}

}  // namespace kirav::audio
