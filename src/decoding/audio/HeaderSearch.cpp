#include "decoding/audio/HeaderSearch.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "decoding/BeaconFormat.h"

namespace kirav::audio {
namespace {

// The letter gaps of Headers(): a quarter dot apart, the step the lattice places by.
constexpr double kLetterGapStep = 0.25;
// Keying far weaker than the beacon's (a few stray elements, the edge of the chatter) is no
// header: fading may take the level down by 12 dB (a sixteenth in energy, a little less).
constexpr double kWeakestKeying = 0.06;
// A fifth of the header's mean for each letter: a letter in the 10 dB null of a fade has a
// tenth of the power at the peaks, a half or so of the mean; noise on one letter of a weak
// header rarely takes it below.
constexpr double kLetterShare = 0.2;
// The dot lengths tried about the decoder's: 6 % either way, as far as an estimate from weak
// keying strays; 4 % when the speed is given (a keyer's clock and the given figure's
// rounding). Steps of a quarter percent: over the header's length a coarser step misplaces
// its last elements by a third of a unit, too much for a header heard in a fade.
constexpr double kEstimatedSpread = 0.06, kGivenSpread = 0.04, kUnitStep = 0.005;
// Past the last step of a range, so that rounding in the sum of steps drops none.
constexpr double kStepMargin = 1e-9;
// Sums of the same energies taken in another order differ in their last bits: a bound over
// many places rules them out only when clear of the limit by more than that.
constexpr double kSumSlack = 1e-9;
// Starts are tried every eighth of a dot: a quarter unit at most from the exact one, which
// the refinement reaches.
constexpr double kStartsPerUnit = 8;
// The refinement: every tick within a quarter unit of the start, the dot length within 1.5 %
// (three of the coarse steps) by tenths of a percent (the last a little past, for rounding).
constexpr double kRefineReach = 4;
constexpr double kRefineFrom = 0.985, kRefineTo = 1.0151, kRefineStep = 0.001;

// A fade may take a few of the header's letters into a null when the rest is strong: a spin
// null of 20 dB stays below a fifth of the header's mean for a fifth of the spin's period, up
// to four letters at 30 WPM, and a header as long as two spins has two nulls of a letter or two.
constexpr std::size_t kMostFadedLetters = 4;
// Where letters are missing, each of the others must be keyed plainly over the noise floor
// (twice the 20 % quantile of the noise's energy, 0.45 of its mean): by twice the floor, a
// third more than the noise's mean. Noise alone lies 1.25 floors over it, so a stretch of
// silence is not taken for letters that happen to come up to a fifth of a weak mean; keying
// at -3 dB lies some 3.5 floors over it.
constexpr double kClearOfNoise = 2;

// Where letters are missing, each of the others must also be keyed as the header keys it, its
// own gaps holding less than half its keying's level: a letter laid over keying of another
// place (the header's own letters after a call sign keyed right before it) has keying in them.
constexpr double kLetterGapShare = 0.5;

// Whether the header's letters are keyed at a start (the envelope's) and unit: each letter's
// elements over the noise by a good part of the header's mean, or all but a few, taken into
// a null by a fade, before the last, while the others stand plainly over the noise with
// clean gaps. Clean gaps alone make no header: a call sign that opens as the header does,
// followed by a pause, has them too, and its silent letters end the header (a null before the
// last, however deep, does not).
bool LettersKeyed(const TickHistory& history, double noise, double s, double unit,
                  const HeaderTemplate& header, double keyed) {
  std::array<double, kBeaconHeader.size()> on{}, ticks{}, gaps{}, gapTicks{};
  for (std::size_t i = 0; i < header.on.size(); ++i) {
    const auto [a, b] = header.on[i];
    const auto ta = RoundTick(s + a * unit);
    const auto tb = RoundTick(s + b * unit);
    const auto letter = static_cast<std::size_t>(header.letterOf[i]);
    on[letter] += history.Energy(ta, tb);
    ticks[letter] += static_cast<double>(tb - ta);
    // The gap after the element, when the letter goes on after it.
    if (i + 1 < header.on.size() && header.letterOf[i + 1] == header.letterOf[i]) {
      const auto tc = RoundTick(s + header.on[i + 1].first * unit);
      gaps[letter] += history.Energy(tb, tc);
      gapTicks[letter] += static_cast<double>(tc - tb);
    }
  }
  bool every = true;
  std::size_t faded = 0;
  for (std::size_t letter = 0; letter < kBeaconHeader.size(); ++letter) {
    const double level = on[letter] / std::max(1.0, ticks[letter]) - noise;
    every = every && level >= kLetterShare * keyed;
    const double inGaps = gaps[letter] / std::max(1.0, gapTicks[letter]) - noise;
    if (level >= kLetterShare * keyed && level >= kClearOfNoise * noise &&
        inGaps <= kLetterGapShare * level)
      continue;
    if (letter + 1 == kBeaconHeader.size()) return every;
    ++faded;
  }
  return every || faded <= kMostFadedLetters;
}

}  // namespace

HeaderTemplate MakeHeaderTemplate(double letterGap, const KeyerTiming& timing) {
  HeaderTemplate t;
  t.letterGap = letterGap;
  for (const KeyedSpan& e : KeyedSpans(kBeaconHeader, letterGap, timing)) {
    if (!t.on.empty() && t.on.back().second < e.start)
      t.off.emplace_back(t.on.back().second, e.start);
    t.on.emplace_back(e.start, e.end);
    t.letterOf.push_back(e.letter);
  }
  for (const auto& [a, b] : t.on) t.onUnits += b - a;
  for (const auto& [a, b] : t.off) t.offUnits += b - a;
  t.offLongestFirst.resize(t.off.size());
  for (std::size_t i = 0; i < t.off.size(); ++i) t.offLongestFirst[i] = i;
  std::stable_sort(t.offLongestFirst.begin(), t.offLongestFirst.end(),
                   [&](std::size_t x, std::size_t y) {
                     return t.off[x].second - t.off[x].first > t.off[y].second - t.off[y].first;
                   });
  t.units = KeyedLength(kBeaconHeader, letterGap, timing);
  return t;
}

const std::vector<HeaderTemplate>& Headers() {
  static const std::vector<HeaderTemplate> headers = [] {
    std::vector<HeaderTemplate> all;
    for (double gap = kLetterGaps.front(); gap <= kLetterGaps.back(); gap += kLetterGapStep)
      all.push_back(MakeHeaderTemplate(gap));
    return all;
  }();
  return headers;
}

const HeaderTemplate& HeaderWithLetterGap(double letterGap) {
  const auto& all = Headers();
  const auto i = static_cast<std::size_t>(
      std::lround((letterGap - kLetterGaps.front()) * (1 / kLetterGapStep)));
  return all[std::min(i, all.size() - 1)];
}

HeaderMatch MatchAt(const TickHistory& history, const HeaderLevels& levels, std::int64_t start,
                    double unit, const HeaderTemplate& header, double letterCheck) {
  // The envelope lags the keying by half its window.
  const double s = static_cast<double>(start) + kNarrowTicks / 2.0;
  double on = 0, onTicks = 0, off = 0, offTicks = 0;
  for (auto [a, b] : header.on) {
    const auto ta = RoundTick(s + a * unit);
    const auto tb = RoundTick(s + b * unit);
    on += history.Energy(ta, tb);
    onTicks += static_cast<double>(tb - ta);
  }
  for (auto [a, b] : header.off) {
    const auto ta = RoundTick(s + a * unit);
    const auto tb = RoundTick(s + b * unit);
    off += history.Energy(ta, tb);
    offTicks += static_cast<double>(tb - ta);
  }
  HeaderMatch m;
  m.start = start;
  m.unit = unit;
  m.header = &header;
  const double meanOn = on / std::max(1.0, onTicks), meanOff = off / std::max(1.0, offTicks);
  // Keyed where the header keys, and (nearly) nothing but noise in its gaps.
  const double keyed = meanOn - levels.noise;
  m.contrast = meanOn - meanOff;
  m.quality = keyed > levels.noise ? m.contrast / keyed : 0.0;
  if (levels.levelKnown && keyed < kWeakestKeying * kNarrowTicks * levels.level * levels.level)
    m.quality = 0;
  if (m.quality >= letterCheck && !LettersKeyed(history, levels.noise, s, unit, header, keyed))
    m.quality = 0;
  return m;
}

namespace {

// The fewest and most ticks a header's keyed intervals, and the most its gaps, take at dot
// lengths in [unitLeast, unitMost]: each interval's ticks are its length within a tick either
// way (rounding of both ends).
struct HeaderTicks {
  double onLeast, onMost, offMost;
};
HeaderTicks TicksOf(const HeaderTemplate& header, double unitLeast, double unitMost) {
  const auto onCount = static_cast<double>(header.on.size());
  const auto offCount = static_cast<double>(header.off.size());
  return {std::max(1.0, header.onUnits * unitLeast - onCount),
          std::max(1.0, header.onUnits * unitMost + onCount),
          std::max(1.0, header.offUnits * unitMost + offCount)};
}

// The most energy a header's gaps may hold at quality `quality`, given the most its whole
// stretch holds; none when the stretch alone rules the place out.
std::optional<double> GapEnergyLimit(const HeaderLevels& levels, const HeaderTicks& ticks,
                                     double totalMost, double quality) {
  // MatchAt's mean keyed energy is at most the stretch's over the fewest keyed ticks; keying
  // no stronger than the noise, or far weaker than the level, is no header.
  const double keyedMost = totalMost / ticks.onLeast - levels.noise;
  if (keyedMost <= levels.noise) return std::nullopt;
  if (levels.levelKnown && keyedMost < kWeakestKeying * kNarrowTicks * levels.level * levels.level)
    return std::nullopt;
  // Quality q needs meanOff <= (1 - q) meanOn + q noise, with meanOn = (total - off) / onTicks:
  // off (1 / offTicks + (1 - q) / onTicks) <= (1 - q) total / onTicks + q noise. The left
  // side only grows as gaps are added; both sides are bounded the safe way.
  const double q = quality;
  const double weight = 1 / ticks.offMost + (1 - q) / ticks.onMost;
  return ((1 - q) * totalMost / ticks.onLeast + q * levels.noise) / weight;
}

}  // namespace

bool MayMatch(const TickHistory& history, const HeaderLevels& levels, std::int64_t start,
              double unit, const HeaderTemplate& header, double quality) {
  if (header.on.empty() || header.off.empty()) return true;
  const double s = static_cast<double>(start) + kNarrowTicks / 2.0;
  // The keyed intervals and the gaps between them tile the header's stretch: the keyed energy
  // is the stretch's less the gaps'. Each interval's ticks are its length within a tick either
  // way (rounding of both ends), so the bounds below hold whatever the rounding.
  const double total = history.Energy(RoundTick(s + header.on.front().first * unit),
                                      RoundTick(s + header.on.back().second * unit));
  const std::optional<double> limit =
      GapEnergyLimit(levels, TicksOf(header, unit, unit), total, quality);
  if (!limit) return false;
  double off = 0;
  for (std::size_t i : header.offLongestFirst) {
    const auto [a, b] = header.off[i];
    off += history.Energy(RoundTick(s + a * unit), RoundTick(s + b * unit));
    if (off > *limit) return false;
  }
  return true;
}

LaidHeader LayHeader(const HeaderTemplate& header, double unit) {
  LaidHeader laid;
  laid.header = &header;
  laid.unit = unit;
  if (header.on.empty()) return laid;
  // As MayMatch rounds from a start of 0: a start moves every place by whole ticks.
  const double s = kNarrowTicks / 2.0;
  laid.from = RoundTick(s + header.on.front().first * unit);
  laid.to = RoundTick(s + header.on.back().second * unit);
  for (std::size_t i : header.offLongestFirst) {
    const auto [a, b] = header.off[i];
    laid.offLongestFirst.emplace_back(RoundTick(s + a * unit), RoundTick(s + b * unit));
  }
  const HeaderTicks ticks = TicksOf(header, unit, unit);
  laid.onTicksLeast = ticks.onLeast;
  laid.onTicksMost = ticks.onMost;
  laid.offTicksMost = ticks.offMost;
  return laid;
}

bool MayMatch(const TickHistory& history, const HeaderLevels& levels, std::int64_t start,
              const LaidHeader& laid, double quality) {
  if (laid.offLongestFirst.empty()) return true;
  // The gaps lie within the stretch: where it is all kept, no sum needs clamping.
  const bool kept = start + laid.from >= history.Base() && start + laid.to <= history.Available();
  const auto energy = [&](std::int64_t a, std::int64_t b) {
    return kept ? history.EnergyBefore(b) - history.EnergyBefore(a) : history.Energy(a, b);
  };
  // MayMatch's sums and bounds, in its order.
  const double total = energy(start + laid.from, start + laid.to);
  const std::optional<double> limit = GapEnergyLimit(
      levels, {laid.onTicksLeast, laid.onTicksMost, laid.offTicksMost}, total, quality);
  if (!limit) return false;
  double off = 0;
  for (const auto& [a, b] : laid.offLongestFirst) {
    off += energy(start + a, start + b);
    if (off > *limit) return false;
  }
  return true;
}

bool MayMatchWithin(const TickHistory& history, const HeaderLevels& levels, std::int64_t firstStart,
                    std::int64_t lastStart, double unitLeast, double unitMost,
                    const HeaderTemplate& header, double quality) {
  if (header.on.empty() || header.off.empty()) return true;
  // Every place rounds its ends from s + a * unit; the earliest and latest of these over the
  // box bound each end (rounding and the sums are monotonic). The template's places are not
  // negative.
  const double s0 = static_cast<double>(firstStart) + kNarrowTicks / 2.0;
  const double s1 = static_cast<double>(lastStart) + kNarrowTicks / 2.0;
  const double totalMost = history.Energy(RoundTick(s0 + header.on.front().first * unitLeast),
                                          RoundTick(s1 + header.on.back().second * unitMost));
  // MayMatch's bounds at each dot length, taken the safe way over the box's.
  const std::optional<double> limit =
      GapEnergyLimit(levels, TicksOf(header, unitLeast, unitMost), totalMost, quality);
  if (!limit) return false;
  // The gaps' ticks silent at every place of the box: from the latest start of each to the
  // earliest end.
  double off = 0;
  for (std::size_t i : header.offLongestFirst) {
    const auto [a, b] = header.off[i];
    const std::int64_t from = RoundTick(s1 + a * unitMost), to = RoundTick(s0 + b * unitLeast);
    if (to <= from) continue;
    off += history.Energy(from, to);
    // A hair over the limit: each place sums its own gaps in its own order.
    if (off > *limit * (1 + kSumSlack)) return false;
  }
  return true;
}

std::optional<HeaderMatch> SearchHeader(const TickHistory& history, const HeaderLevels& levels,
                                        const HeaderSpeeds& speeds, std::int64_t from,
                                        std::int64_t to, std::int64_t& next) {
  next = to;
  const double unit0 = speeds.unit;
  std::vector<double> units;
  const double spread = speeds.fixedSpeed ? kGivenSpread : kEstimatedSpread;
  for (double f = 1 - spread; f <= 1 + spread + kStepMargin; f += kUnitStep)
    units.push_back(unit0 * f);
  // The last frame's speed too: the beacon's speed changes slowly, and estimates from
  // weak keying can stray. So does the median of the recent estimates.
  for (double other : {speeds.lastFrame, speeds.median}) {
    if (other > 0 && std::abs(other / unit0 - 1) > spread / 2 &&
        (other == speeds.lastFrame || std::abs(other / speeds.lastFrame - 1) > spread / 2)) {
      for (double f = 1 - spread / 2; f <= 1 + spread / 2 + kStepMargin; f += kUnitStep)
        units.push_back(other * f);
    }
  }
  const auto step = std::max<std::int64_t>(1, static_cast<std::int64_t>(unit0 / kStartsPerUnit));
  std::optional<HeaderMatch> best;
  std::int64_t stopAt = to;
  for (std::int64_t n = from; n < stopAt; n += step) {
    for (double u : units) {
      for (double letterGap : kLetterGaps) {
        const HeaderTemplate& header = HeaderWithLetterGap(letterGap);
        if (!MayMatch(history, levels, n, u, header)) continue;
        const HeaderMatch m = MatchAt(history, levels, n, u, header);
        if (m.quality >= kHeaderQuality && (!best || m.contrast > best->contrast)) {
          if (!best) {
            // The best match within a header's length: a weak stretch of other keying may
            // pass just before the real header, and so may the call sign, which opens as the
            // header does.
            stopAt = n + static_cast<std::int64_t>(
                             m.header->units * std::max({unit0, speeds.lastFrame, speeds.median}));
            if (stopAt > to) {
              next = n;  // its neighbourhood is not in yet
              return std::nullopt;
            }
          }
          best = m;
        }
      }
    }
  }
  if (!best) return std::nullopt;
  // Refine: every tick near the start, finer steps of the unit, the letter gap to a quarter.
  // Only a place that is itself a match may be taken: next to other keying (another signal's,
  // a burst of noise) a place a little off can take in more keyed energy, and with it keying
  // in the header's gaps or a letter not keyed, and the contrast alone would move the match
  // there. The match found at the bar stands when no place near it does better.
  HeaderMatch refined = *best;
  const auto reach = static_cast<std::int64_t>(best->unit / kRefineReach);
  const double letterGap = best->header->letterGap;
  for (double gap : {letterGap - kLetterGapStep, letterGap, letterGap + kLetterGapStep}) {
    if (gap < kLetterGaps.front() || gap > kLetterGaps.back()) continue;
    const HeaderTemplate& header = HeaderWithLetterGap(gap);
    for (std::int64_t n = best->start - reach; n <= best->start + reach; ++n) {
      for (double f = kRefineFrom; f <= kRefineTo; f += kRefineStep) {
        const HeaderMatch m = MatchAt(history, levels, n, best->unit * f, header);
        if (m.quality >= kHeaderQuality && m.contrast > refined.contrast) refined = m;
      }
    }
  }
  next = refined.start + static_cast<std::int64_t>(refined.header->units * refined.unit);
  return refined;
}

}  // namespace kirav::audio
