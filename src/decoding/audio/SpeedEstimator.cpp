#include "decoding/audio/SpeedEstimator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace kirav::audio {
namespace {

// The keying speeds the decoder reads, words per minute (a dot is 1.2 / WPM seconds).
constexpr double kSlowestWpm = 10;
constexpr double kFastestWpm = 40;
// Seconds of baseband measured: a few words at the slowest speed. Fewer than kLeastSeconds
// give nothing.
constexpr double kWindowSeconds = 20;
constexpr double kLeastSeconds = 2;
// Ticks left out at the front of what is kept: the longest smoothing (48 + kNarrowTicks)
// reaches back that far.
constexpr std::int64_t kReachBack = 64;
// The noise floor: twice the 20 % quantile of the energy of single ticks' sums, a low
// quantile that the gaps in the keying hold (the signal-to-noise ratio's offset is measured
// against this floor).
constexpr double kNoiseQuantile = 0.2;
// The gaps' and the keying's level: quantiles of the smoothed envelope. Noise alone puts
// these two ten times apart; keying, more than kKeyedContrast times.
constexpr double kGapQuantile = 0.2;
constexpr double kKeyQuantile = 0.9;
constexpr double kKeyedContrast = 16;
// Hysteresis about the middle between the two levels.
constexpr double kRiseAt = 0.6;
constexpr double kFallAt = 0.4;
// Fewer keyed and silent runs than this give no speed.
constexpr std::size_t kLeastRuns = 12;
// A fit misses a pair by at most this (squared log of the ratio), and fits keying whose mean
// miss is below kGoodFit; twice the dot is taken when it fits within kTwiceSlack as well.
constexpr double kMissCap = 0.3;
constexpr double kGoodFit = 0.06;
constexpr double kTwiceSlack = 0.03;

}  // namespace

std::optional<KeyingEstimate> EstimateKeying(const TickHistory& history, double tickRate) {
  const std::int64_t end = history.Available();
  const std::int64_t begin = std::max(history.Base() + kReachBack,
                                      end - static_cast<std::int64_t>(kWindowSeconds * tickRate));
  if (end - begin < static_cast<std::int64_t>(kLeastSeconds * tickRate)) return std::nullopt;
  KeyingEstimate estimate;
  std::vector<double> e, sorted;
  // Quantiles are asked for in rising order after each smoothing: each one is looked for only
  // past the one before, which nth_element left with nothing smaller after it.
  std::vector<double>::iterator from;
  auto smooth = [&](int w) {
    e.clear();
    // Coherent sums: the tone is known to a hertz or so, far less than 1 / (48 ms).
    for (std::int64_t n = begin; n < end; ++n)
      e.push_back(std::norm(history.Sum(n - w - kNarrowTicks, n)) / (w + kNarrowTicks));
    sorted = e;
    from = sorted.begin();
  };
  auto quantile = [&](double q) {
    auto it = sorted.begin() + static_cast<long>(q * static_cast<double>(sorted.size() - 1));
    if (it < from) from = sorted.begin();
    std::nth_element(from, it, sorted.end());
    from = it;
    return *it;
  };
  smooth(1);
  estimate.noise = quantile(kNoiseQuantile) / 0.5;
  double bestCost = std::numeric_limits<double>::max();
  double bestUnit = 0;
  const double slowest = 1.2 / kSlowestWpm * tickRate, fastest = 1.2 / kFastestWpm * tickRate;
  for (int w : {4, 8, 12, 16, 24, 32, 48}) {
    smooth(w);
    const double low = quantile(kGapQuantile), high = quantile(kKeyQuantile);
    if (!(high > kKeyedContrast * low)) continue;
    if (!estimate.level) estimate.level = std::sqrt(high / (w + kNarrowTicks));
    // Hysteresis about the middle, and runs shorter than half the smoothing joined to
    // their neighbours: noise splits fewer runs.
    const double upper = low + kRiseAt * (high - low), lower = low + kFallAt * (high - low);
    std::vector<std::pair<int, bool>> raw;
    bool on = e[0] > upper;
    int length = 0;
    for (double v : e) {
      const bool now = on ? v > lower : v > upper;
      if (now != on) {
        raw.emplace_back(length, on);
        on = now;
        length = 0;
      }
      ++length;
    }
    std::vector<std::pair<int, bool>> runs;
    for (auto run : raw) {
      if (!runs.empty() && (run.first < std::max(3, w / 2) || runs.back().second == run.second)) {
        runs.back().first += run.first;
      } else {
        runs.push_back(run);
      }
    }
    if (runs.size() < kLeastRuns) continue;
    runs.erase(runs.begin());  // cut by the window's start
    if (!runs.front().second) runs.erase(runs.begin());
    // A keyed run and the gap after it: the smoothing lengthens one as much as it shortens
    // the other, so their sum is 2, 4, 6, 8 or 10 units.
    std::vector<double> pairs, logPairs;
    for (std::size_t i = 0; i + 1 < runs.size(); i += 2) {
      pairs.push_back(runs[i].first + runs[i + 1].first);
      logPairs.push_back(std::log(pairs.back()));
    }
    // The mean misfit of the pairs for a unit, or nothing when too few pairs fit it: six at
    // least (pairs over twelve units not counted), a tenth of them a dot and the gap of a unit
    // after it (under three units).
    auto cost = [&](double unit) -> std::optional<double> {
      // The logarithms taken once: this runs for every unit tried.
      static const std::array<double, 5> logK = {std::log(2.0), std::log(4.0), std::log(6.0),
                                                 std::log(8.0), std::log(10.0)};
      const double logUnit = std::log(unit);
      double sum = 0;
      int used = 0, counted = 0;
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        const double r = pairs[i] / unit;
        if (r > 12) continue;
        double best = kMissCap;
        for (double lk : logK) {
          const double miss = logPairs[i] - logUnit - lk;
          best = std::min(best, miss * miss);
        }
        if (r < 3) ++used;
        sum += best;
        ++counted;
      }
      if (used * 10 < counted || counted < 6) return std::nullopt;
      return sum / counted;
    };
    double wCost = std::numeric_limits<double>::max(), wUnit = 0;
    for (double unit = fastest * 0.95; unit <= slowest * 1.05; unit *= 1.01) {
      if (const auto c = cost(unit); c && *c < wCost) {
        wCost = *c;
        wUnit = unit;
      }
    }
    // Half the unit fits most pairs too (every length is even): the longer unit wins
    // unless it fits clearly worse.
    if (const auto twice = cost(2 * wUnit); wUnit > 0 && twice && *twice < wCost + kTwiceSlack) {
      wUnit *= 2;
      wCost = *twice;
    }
    // Dots shorter than the smoothing do not count.
    if (wUnit < 1.5 * (w + kNarrowTicks) || wCost >= bestCost) continue;
    bestCost = wCost;
    bestUnit = wUnit;
  }
  // A poor fit is noise, or keying of another kind.
  if (bestUnit > 0 && bestCost < kGoodFit) estimate.unit = bestUnit;
  return estimate;
}

namespace {

// An estimate confirms the one before when within 3 % of it (a hundredth is the estimate's
// own step).
constexpr double kConfirmWithin = 0.03;
// The median is of the last nine taken: estimates come every two seconds, so of the last
// eighteen seconds or so.
constexpr std::size_t kRecent = 9;

}  // namespace

bool SpeedTracker::Take(double unit) {
  const bool taken = unit_ > 0 || (candidate_ && std::abs(unit / *candidate_ - 1) < kConfirmWithin);
  if (taken) {
    unit_ = unit;
    recent_.push_back(unit);
    if (recent_.size() > kRecent) recent_.erase(recent_.begin());
    std::vector<double> recent = recent_;
    std::nth_element(recent.begin(), recent.begin() + static_cast<long>(recent.size() / 2),
                     recent.end());
    median_ = recent[recent.size() / 2];
  }
  candidate_ = unit;
  return taken;
}

}  // namespace kirav::audio
