#pragma once
// The search for the beacon's header in the baseband: templates of the header as keyed with
// each letter gap a keyer may leave, matched against the keying envelope over starts, dot
// lengths and letter gaps, the best match then refined.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "decoding/audio/KeyerTiming.h"
#include "decoding/audio/TickHistory.h"

namespace kirav::audio {

// The silence a keyer leaves between the characters of a word, in dots: 3 by the book,
// up to 5 from keyers that stretch it for slow copy. The header is searched for with each of
// these, every half dot; the best match is refined to a quarter.
inline constexpr std::array<double, 5> kLetterGaps = {3, 3.5, 4, 4.5, 5};
inline constexpr double kLongestLetterGap = 5;

// The least quality of a match that is taken for the header: its gaps hold at most a quarter
// of its keying's energy over the noise.
inline constexpr double kHeaderQuality = 0.75;

// The header's keyed intervals in units from its start, and its length, for a keyer's letter
// gap (a multiple of a quarter dot).
struct HeaderTemplate {
  std::vector<std::pair<double, double>> on;   // [begin, end)
  std::vector<std::pair<double, double>> off;  // the gaps between them
  std::vector<int> letterOf;                   // per keyed interval, its letter
  std::vector<std::size_t> offLongestFirst;    // the gaps' indices, the longest first
  double onUnits = 0, offUnits = 0;            // the keyed and the gaps' length in all
  double units = 0;
  double letterGap = 3;
};

// The beacon's header keyed with `letterGap` dots between its letters by a keyer of `timing`.
HeaderTemplate MakeHeaderTemplate(double letterGap, const KeyerTiming& timing = {});

// The header for each letter gap from the shortest to the longest, a quarter dot apart.
const std::vector<HeaderTemplate>& Headers();

// The one of Headers() nearest `letterGap` (the longest past it).
const HeaderTemplate& HeaderWithLetterGap(double letterGap);

// The tick nearest a place (not negative): the header search's inner loop, where the
// library's rounding costs more than the sums.
inline std::int64_t RoundTick(double at) { return static_cast<std::int64_t>(at + 0.5); }

// The noise and the keyed level the decoder measures (SpeedEstimator.h).
struct HeaderLevels {
  double noise = 0;         // the noise's envelope energy per tick
  double level = 0;         // the keyed tone's amplitude per tick
  bool levelKnown = false;  // whether keying stood out when the level was measured
};

// A header template laid on the envelope at a start and dot length.
struct HeaderMatch {
  double quality = 0;   // 1 when the gaps hold only noise
  double contrast = 0;  // keyed minus gap energy: highest at the exact place
  std::int64_t start = 0;
  double unit = 0;
  const HeaderTemplate* header = nullptr;
};

// How well `header` fits the keying starting at tick `start` at `unit` ticks a dot; a quality
// of 0 when the keying there is far weaker than the level or one of its letters is not keyed.
// `letterCheck`: the quality from which every letter must be keyed as well.
HeaderMatch MatchAt(const TickHistory& history, const HeaderLevels& levels, std::int64_t start,
                    double unit, const HeaderTemplate& header, double letterCheck = kHeaderQuality);

// False only when `header` at `start` and `unit` certainly falls short of kHeaderQuality
// (MatchAt would give less): the header's whole stretch weighed once, then its gaps one by one,
// the longest first, until their energy alone rules it out. Most places in noise or in other
// keying are ruled out after one or a few sums, where MatchAt takes one per element and gap.
// `quality`: the least one looked for.
bool MayMatch(const TickHistory& history, const HeaderLevels& levels, std::int64_t start,
              double unit, const HeaderTemplate& header, double quality = kHeaderQuality);

// A header template laid at one dot length: its stretch and gaps as ticks from a start (the
// envelope's lag taken in), rounded once, so that a search over many starts at this dot length
// rounds nothing per start.
struct LaidHeader {
  const HeaderTemplate* header = nullptr;
  double unit = 0;
  std::int64_t from = 0, to = 0;                                       // the stretch
  std::vector<std::pair<std::int64_t, std::int64_t>> offLongestFirst;  // the gaps
  double onTicksLeast = 1, onTicksMost = 1, offTicksMost = 1;          // MayMatch's bounds
};

LaidHeader LayHeader(const HeaderTemplate& header, double unit);

// MayMatch for a header laid at its dot length: the same test at `start`.
bool MayMatch(const TickHistory& history, const HeaderLevels& levels, std::int64_t start,
              const LaidHeader& laid, double quality = kHeaderQuality);

// False only when `header` falls short of `quality` (MayMatch would rule it out) at every
// start in [firstStart, lastStart] and every dot length in [unitLeast, unitMost]: the stretch
// of the latest start at the longest dot length bounds every keyed sum, and each gap's ticks
// that every place in the box keeps silent bound the gaps' energy from below. A box of places
// around a match is ruled out in a few sums where MayMatch takes a few at each.
bool MayMatchWithin(const TickHistory& history, const HeaderLevels& levels, std::int64_t firstStart,
                    std::int64_t lastStart, double unitLeast, double unitMost,
                    const HeaderTemplate& header, double quality = kHeaderQuality);

// The dot lengths the search tries (ticks per dot; 0 when not known).
struct HeaderSpeeds {
  double unit = 0;          // the one the decoder goes by
  double lastFrame = 0;     // the last frame's
  double median = 0;        // the median of the recent estimates
  bool fixedSpeed = false;  // the speed was given, not estimated
};

// Searches header starts in [from, to). Returns the best match once its neighbourhood has
// been seen; `next` is where a later search must start.
std::optional<HeaderMatch> SearchHeader(const TickHistory& history, const HeaderLevels& levels,
                                        const HeaderSpeeds& speeds, std::int64_t from,
                                        std::int64_t to, std::int64_t& next);

}  // namespace kirav::audio
