#include "decoding/audio/HeaderWatch.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "decoding/audio/HeaderSearch.h"
#include "decoding/audio/SpeedEstimator.h"

namespace kirav::audio {
namespace {

// The speed and level are measured every few seconds: the beacon's speed changes slowly, and
// the measure (of the last twenty seconds) is most of the watch's work. Every 12 s, a measure
// still reads every second heard (every 6 s cost twice as much for the very same frames on the
// tuning corpus). Until a first speed is measured, as often as the decoder measures.
constexpr double kEstimateSeconds = 12;
constexpr double kFirstEstimateSeconds = 2;
// The last few measures are all searched with, as the decoder searches with its last frame's
// speed and the median of its recent ones besides its own.
constexpr std::size_t kUnitsKept = 2;
// Two measures within 3 % are one speed (the decoder's own test of a confirmed estimate).
constexpr double kSameUnit = 0.03;
// Dot lengths 8 % either way of each measure (the decoder's search reaches 6 %, and its
// measure is taken on its own ticks), every 1 % (the decoder's steps are a half percent);
// starts every quarter dot (the decoder's, every eighth).
constexpr double kUnitSpread = 0.08, kUnitStep = 0.01;
constexpr double kStartsPerUnit = 4;
// The coarser grid puts a template up to half a percent of its length and an eighth of a dot
// off the keying, and a header the decoder takes at its bar (kHeaderQuality) may show little
// over half of it there: each place over kCoarseQuality is looked at again as the decoder
// refines its best match (every tick within a quarter dot, the dot length within 1.5 % by
// tenths of a percent, the letter gap a quarter dot either way) and is a header when it
// reaches the decoder's bar somewhere there.
constexpr double kCoarseQuality = 0.5;
constexpr double kRefineReach = 4;
constexpr double kRefineFrom = 0.985, kRefineTo = 1.0151, kRefineStep = 0.001;
constexpr double kLetterGapStep = 0.25;
// The keying heard is searched a second at a time: a header is seen at most that much later
// (its decoder reads the channel from long before), and a second of starts searched template
// by template reads the envelope in order.
constexpr double kScanSeconds = 1;
// The refinement's places are ruled out in boxes (MayMatchWithin), halved while the bound lets
// them through; a box of this many places or fewer is matched place by place: in noise the
// bound seldom rules out a box, and halving it down to single places would cost twice the
// matches.
constexpr std::size_t kLeastBox = 16;
// Before any speed is known, the last minute is kept to be searched once one is (as the
// decoder does); the measure reads the last twenty seconds and a little before.
constexpr double kRescanSeconds = 60;
constexpr double kKeepSeconds = 25;
// Past the last step of a range, so that rounding in the sum of steps drops none.
constexpr double kStepMargin = 1e-9;

}  // namespace

HeaderWatch::HeaderWatch(double tickRate) : tickRate_(tickRate) {}

void HeaderWatch::Add(const std::vector<std::complex<float>>& samples) {
  for (const auto& z : samples) history_.Add(TickHistory::Complex(z), 0);
}

void HeaderWatch::Estimate() {
  const std::optional<KeyingEstimate> estimate = EstimateKeying(history_, tickRate_);
  if (!estimate) return;
  noise_ = estimate->noise;
  levelKnown_ = estimate->level.has_value();
  if (estimate->level) level_ = *estimate->level;
  if (!estimate->unit) return;
  const double unit = *estimate->unit;
  std::erase_if(units_, [&](double u) { return std::abs(u / unit - 1) < kSameUnit; });
  units_.push_back(unit);
  if (units_.size() > kUnitsKept) units_.erase(units_.begin());
  laid_.clear();
  for (double u : units_)
    for (double f = 1 - kUnitSpread; f <= 1 + kUnitSpread + kStepMargin; f += kUnitStep)
      for (double gap : kLetterGaps) laid_.push_back(LayHeader(HeaderWithLetterGap(gap), u * f));
}

bool HeaderWatch::Refined(std::int64_t start, double unit, double letterGap) const {
  const HeaderLevels levels{noise_, level_, levelKnown_};
  const auto reach = static_cast<std::int64_t>(unit / kRefineReach);
  std::vector<double> units;
  for (double f = kRefineFrom; f <= kRefineTo; f += kRefineStep) units.push_back(unit * f);
  if (units.empty()) return false;
  for (double gap : {letterGap, letterGap - kLetterGapStep, letterGap + kLetterGapStep}) {
    if (gap < kLetterGaps.front() || gap > kLetterGaps.back()) continue;
    const HeaderTemplate& header = HeaderWithLetterGap(gap);
    // Boxes of places ruled out whole by a bound, halved where it cannot; each place left is
    // matched as the decoder matches.
    const auto within = [&](auto& self, std::int64_t m0, std::int64_t m1, std::size_t i0,
                            std::size_t i1) -> bool {
      if (!MayMatchWithin(history_, levels, m0, m1, units[i0], units[i1], header)) return false;
      if (static_cast<std::size_t>(m1 - m0 + 1) * (i1 - i0 + 1) <= kLeastBox) {
        for (std::int64_t m = m0; m <= m1; ++m)
          for (std::size_t i = i0; i <= i1; ++i)
            if (MayMatch(history_, levels, m, units[i], header) &&
                MatchAt(history_, levels, m, units[i], header).quality >= kHeaderQuality)
              return true;
        return false;
      }
      // Halve the side that moves the header's last places most.
      const double startSpread = static_cast<double>(m1 - m0);
      const double unitSpread = (units[i1] - units[i0]) * header.units;
      if (i0 == i1 || (m0 != m1 && startSpread >= unitSpread)) {
        const std::int64_t mid = m0 + (m1 - m0) / 2;
        return self(self, m0, mid, i0, i1) || self(self, mid + 1, m1, i0, i1);
      }
      const std::size_t mid = i0 + (i1 - i0) / 2;
      return self(self, m0, m1, i0, mid) || self(self, m0, m1, mid + 1, i1);
    };
    if (within(within, start - reach, start + reach, 0, units.size() - 1)) return true;
  }
  return false;
}

void HeaderWatch::Pass() {
  const std::int64_t available = history_.Available();
  scanPos_ = std::max(scanPos_, available - static_cast<std::int64_t>(kRescanSeconds * tickRate_));
  history_.DropBefore(
      std::min(scanPos_, available - static_cast<std::int64_t>(kKeepSeconds * tickRate_)));
}

bool HeaderWatch::Heard(bool final) {
  const std::int64_t available = history_.Available();
  if (available >= nextEstimate_) {
    Estimate();
    nextEstimate_ =
        available + static_cast<std::int64_t>(
                        (units_.empty() ? kFirstEstimateSeconds : kEstimateSeconds) * tickRate_);
  }
  bool heard = false;
  if (units_.empty() || !levelKnown_) {
    scanPos_ =
        std::max(scanPos_, available - static_cast<std::int64_t>(kRescanSeconds * tickRate_));
  } else {
    const double fastest = *std::min_element(units_.begin(), units_.end());
    const double slowest = *std::max_element(units_.begin(), units_.end()) * (1 + kUnitSpread);
    const double headerUnits = Headers().back().units;  // the longest letter gaps'
    const auto to = available - static_cast<std::int64_t>(
                                    final ? headerUnits * slowest + kNarrowTicks
                                          : headerUnits * slowest + 3 * slowest + kNarrowTicks);
    const HeaderLevels levels{noise_, level_, levelKnown_};
    const auto step = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(fastest * (1 - kUnitSpread) / kStartsPerUnit));
    const std::int64_t from = std::max(scanPos_, history_.Base());
    // Searched a second's starts at a time (or what is left at the end), each template over
    // all of them in turn: its sums then walk through the envelope in order.
    if (final || to - from >= static_cast<std::int64_t>(kScanSeconds * tickRate_)) {
      for (const LaidHeader& laid : laid_) {
        for (std::int64_t n = from; n < to && !heard; n += step)
          heard = MayMatch(history_, levels, n, laid, kCoarseQuality) &&
                  MatchAt(history_, levels, n, laid.unit, *laid.header, kCoarseQuality).quality >=
                      kCoarseQuality &&
                  Refined(n, laid.unit, laid.header->letterGap);
        if (heard) break;
      }
      // Once one is seen the decoder takes over: the rest need not be searched.
      scanPos_ = std::max(scanPos_, to);
    }
  }
  history_.DropBefore(
      std::min(scanPos_, available - static_cast<std::int64_t>(kKeepSeconds * tickRate_)));
  return heard;
}

}  // namespace kirav::audio
