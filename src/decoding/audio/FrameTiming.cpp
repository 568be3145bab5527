#include "decoding/audio/FrameTiming.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "decoding/BeaconFormat.h"
#include "decoding/audio/FrameLattice.h"

namespace kirav::audio {

namespace {

constexpr std::string_view kHeader = kBeaconHeader;
// Keying's edges in the envelope (the energy of the coherent sum over kNarrowTicks) ramp over
// kNarrowTicks in amplitude: its energy crosses the middle between silence and keying where the
// amplitude is 1/sqrt(2) of the way, later than halfway by this many ticks on a start and
// earlier on an end (measured: elements of a synthesized pass read 3.4 ticks short at 15 and
// 30 WPM).
constexpr double kEnvelopeEdgeLag = kNarrowTicks * (0.70710678 - 0.5);
// The dot's length a frame's decided keying may move it from the header's measure: the header
// gives it to a few percent under a keyer's jitter.
constexpr double kMostUnitChange = 0.05;

}  // namespace

HeaderTiming MeasureHeaderTiming(const TickHistory& history, const FrameTiming& found) {
  HeaderTiming measured{found, 0, {}};
  FrameTiming& frame = measured.frame;
  const HeaderTemplate& header = found.header;
  const auto Energy = [&history](std::int64_t a, std::int64_t b) { return history.Energy(a, b); };
  const double u = found.unit;
  // The envelope about the header, centred between its silences' level and its keying's.
  const double s = static_cast<double>(found.start) + kNarrowTicks / 2.0;
  double on = 0, onTicks = 0, off = 0, offTicks = 0;
  for (auto [a, b] : header.on) {
    on += Energy(RoundTick(s + a * u), RoundTick(s + b * u));
    onTicks += static_cast<double>(RoundTick(s + b * u) - RoundTick(s + a * u));
  }
  for (auto [a, b] : header.off) {
    off += Energy(RoundTick(s + a * u), RoundTick(s + b * u));
    offTicks += static_cast<double>(RoundTick(s + b * u) - RoundTick(s + a * u));
  }
  // The level where the keying's amplitude is halfway up: a quarter of the way up in energy.
  const double silent = off / std::max(1.0, offTicks);
  const double middle = silent + (on / std::max(1.0, onTicks) - silent) / 4;
  // A header heard through a fade (its letters' keyed levels far apart) shows its edges
  // where the level crosses a middle that is not its own: they tell no timing.
  std::array<double, kHeader.size()> letterOn{}, letterTicks{};
  for (std::size_t i = 0; i < header.on.size(); ++i) {
    const auto [a, b] = header.on[i];
    const auto letter = static_cast<std::size_t>(header.letterOf[i]);
    letterOn[letter] += Energy(RoundTick(s + a * u), RoundTick(s + b * u));
    letterTicks[letter] += static_cast<double>(RoundTick(s + b * u) - RoundTick(s + a * u));
  }
  double weakest = std::numeric_limits<double>::max(), strongest = 0;
  for (std::size_t letter = 0; letter < kHeader.size(); ++letter) {
    const double keyed = letterOn[letter] / std::max(1.0, letterTicks[letter]) - silent;
    weakest = std::min(weakest, keyed);
    strongest = std::max(strongest, keyed);
  }
  // Half the strongest letter's level: 3 dB, more than noise moves a letter's mean on keying
  // heard well enough to time (+3 dB and up), less than a fade's slope over a header.
  constexpr double kSteadyHeader = 0.5;
  const bool steady = weakest >= kSteadyHeader * strongest;
  // The header's keying over its silences, per tick: how far its edges can be trusted.
  const double headerSnr = silent > 0 ? (on / std::max(1.0, onTicks) - silent) / silent : 0;
  // A margin of two units either side: the search moves the start by half a unit, and the
  // longest dashes stretch the header.
  const auto first = history.Clamp(static_cast<std::int64_t>(s - 2 * u));
  const auto last = history.Clamp(static_cast<std::int64_t>(s + (header.units * 1.25 + 4) * u));
  std::vector<double> centred{0};
  for (std::int64_t n = first; n < last; ++n)
    centred.push_back(centred.back() + Energy(n, n + 1) - middle);
  const TimingFit fit = FitKeyerTiming(centred, kHeader, s - static_cast<double>(first), u,
                                       header.letterGap, kEnvelopeEdgeLag);
  measured.envelopeMiddle = middle;
  measured.heard = HeardEdges(centred, kHeader, fit.start, fit.unit, fit.letterGap, fit.timing,
                              kEnvelopeEdgeLag);
  for (HeardElement& e : measured.heard) {
    e.start += static_cast<double>(first);
    e.end += static_cast<double>(first);
  }
  // A keyer of the book's timing stays at the header search's place and speed: their
  // measure is as good, and the keyer's phase (restarted on a sample grid at each element)
  // is fitted to the frame's elements on that grid.
  frame.timing = KeyerTiming{};
  // So does one whose header's edges were not heard well enough to tell its timing: weak
  // keying, a fade.
  if (!steady || !fit.edgesAgree) return measured;
  // A measure on a weak header within the spread that noise gives the book's keying is taken
  // for the book's timing too (ShowsBookTiming): at the search's place and speed, unless the
  // header's measured length keyed by the book's timing asks a dot's length further from the
  // search's than weak keying leaves it. The search then locked a few percent off; the
  // measure's own dot length goes with its dash, the header's length with its whole keying.
  if (ShowsBookTiming(fit.timing, headerSnr)) {
    // The header search's steps are half a percent; on headers at 0 and -3 dB it finds the
    // speed within one percent or so where the frame comes out right.
    constexpr double kSearchSpeedMiss = 0.02;
    const double bookUnit = fit.unit * KeyedLength(kHeader, fit.letterGap, fit.timing) /
                            KeyedLength(kHeader, fit.letterGap, KeyerTiming{});
    if (ShowsBookTiming(fit.timing, std::numeric_limits<double>::infinity()) ||
        std::abs(bookUnit / found.unit - 1) <= kSearchSpeedMiss)
      return measured;
    frame.unit = bookUnit;
  } else {
    frame.timing = fit.timing;
    frame.unit = fit.unit;
  }
  frame.start = static_cast<std::int64_t>(
      std::lround(static_cast<double>(first) + fit.start - kNarrowTicks / 2.0));
  // The header as keyed: its end is where the frame's first character is placed from (the
  // lattice takes the letter gap to the nearest quarter).
  frame.header = MakeHeaderTemplate(fit.letterGap, frame.timing);
  EndHeaderWhereHeard(frame, measured.heard);
  return measured;
}

std::optional<FrameTiming> MeasureTimingOnPath(const TickHistory& history, const FrameTiming& frame,
                                               const HeaderTiming& header,
                                               std::span<const PathElement> path, double endUnits) {
  if (frame.timing == KeyerTiming{} || path.empty()) return std::nullopt;
  const KeyerTiming& timing = frame.timing;
  const double u = frame.unit;
  const double s = static_cast<double>(frame.start) + kNarrowTicks / 2.0;
  const auto first = history.Clamp(static_cast<std::int64_t>(s - 2 * u));
  const auto last = history.Clamp(static_cast<std::int64_t>(s + (endUnits + 4) * u));
  std::vector<double> centred{0};
  for (std::int64_t n = first; n < last; ++n)
    centred.push_back(centred.back() + history.Energy(n, n + 1) - header.envelopeMiddle);
  const double origin = s - static_cast<double>(first);
  HeardRuns runs;
  double previousEnd = std::numeric_limits<double>::quiet_NaN();
  for (const PathElement& e : path) {
    if (e.opensCharacter) previousEnd = std::numeric_limits<double>::quiet_NaN();
    const double length = e.dash ? timing.DashOn() : timing.DotOn();
    const double start = EdgeNear(centred, origin + e.at * u, u, true) - kEnvelopeEdgeLag;
    const double end = EdgeNear(centred, origin + (e.at + length) * u, u, false) + kEnvelopeEdgeLag;
    if (!std::isnan(start) && !std::isnan(end) && end > start)
      (e.dash ? runs.dashes : runs.dots).push_back(end - start);
    if (!std::isnan(start) && !std::isnan(previousEnd) && start > previousEnd)
      runs.silences.push_back(start - previousEnd);
    previousEnd = end;
  }
  const std::optional<RunTiming> measured = TimingFromRuns(runs);
  if (!measured || std::abs(measured->unit / u - 1) > kMostUnitChange ||
      measured->timing.dash < kShortestDash || measured->timing.dash > kLongestDash ||
      measured->timing.weight < kLightestWeight || measured->timing.weight > kHeaviestWeight)
    return std::nullopt;
  const auto place = PlaceOfElements(header.heard, measured->unit, measured->timing);
  if (!place || std::abs(place->second - frame.header.letterGap) > 1) return std::nullopt;
  // Less than this moves no element of a frame by a quarter unit.
  constexpr double kLeastUnitChange = 0.002, kLeastTimingChange = 0.05;
  const bool moved = std::abs(measured->unit / u - 1) > kLeastUnitChange ||
                     std::abs(measured->timing.dash - timing.dash) > kLeastTimingChange ||
                     std::abs(measured->timing.weight - timing.weight) > kLeastTimingChange ||
                     (measured->timing.jitter > kWideJitter) != (timing.jitter > kWideJitter);
  if (!moved) return std::nullopt;
  FrameTiming again;
  again.timing = measured->timing;
  again.unit = measured->unit;
  again.start = static_cast<std::int64_t>(std::lround(place->first - kNarrowTicks / 2.0));
  again.header = MakeHeaderTemplate(place->second, measured->timing);
  EndHeaderWhereHeard(again, header.heard);
  return again;
}

void EndHeaderWhereHeard(FrameTiming& frame, std::span<const HeardElement> heard) {
  if (heard.empty() || heard.back().letterGaps + 1 != static_cast<int>(kHeader.size())) return;
  const HeardElement& e = heard.back();
  const double length = e.dash ? frame.timing.dash : 1.0;
  const double start = static_cast<double>(frame.start) + kNarrowTicks / 2.0;
  // Its start and its length, its end less the weight: the mean of the two.
  const double end = ((e.start - start) / frame.unit + length + (e.end - start) / frame.unit -
                      frame.timing.weight) /
                     2;
  // Heard further from where the fit puts it than this, the edges are not the element's.
  constexpr double kFurthestEnd = 1.5;
  if (std::abs(end - frame.header.units) < kFurthestEnd) frame.header.units = end;
}

}  // namespace kirav::audio
