#pragma once
// How a keyer times its elements, and a measure of it from a stretch of keying whose text is
// known (a frame's header once its place is found). Keyers differ from the book's timing: a
// dash of other than three dots, and a weight that lengthens every element by as much as it
// shortens the silence after it. Elements' starts depend on the dash alone; their ends on the
// weight as well.
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kirav::audio {

struct KeyerTiming {
  double dash = 3;    // a dash's length in dots, the weight not counted
  double weight = 0;  // dots added to every element, taken from the silence after it
  double jitter = 0;  // deviation of each element's and silence's length, dots

  double DotOn() const { return 1 + weight; }
  double DashOn() const { return dash + weight; }
  bool operator==(const KeyerTiming&) const = default;
};

// The timings measured: from keyers that key a short dash (2.8 dots) to long ones (3.4), and
// from a light weight (-0.2 dots) to a heavy one (0.3), and a little beyond either way.
inline constexpr double kShortestDash = 2.6;
inline constexpr double kLongestDash = 3.6;
inline constexpr double kLightestWeight = -0.3;
inline constexpr double kHeaviestWeight = 0.4;

// One element of a keyed text: where it starts and ends in dots from the text's start.
struct KeyedSpan {
  double start = 0, end = 0;
  bool dash = false;
  int letter = 0;  // the text's letter it belongs to
};

// The elements of `text` (Morse characters, each `letterGap` dots of silence from the end of
// the one before, weight not counted) keyed with `timing`.
std::vector<KeyedSpan> KeyedSpans(std::string_view text, double letterGap,
                                  const KeyerTiming& timing);

// A text's length in dots to the end of its last element, weight not counted.
double KeyedLength(std::string_view text, double letterGap, const KeyerTiming& timing);

// One element of a known text as heard: where it starts and ends (ticks), and what comes
// before it in the text, so that its start is dots + dashes * dash + letterGaps * letterGap
// dots from the text's start.
struct HeardElement {
  double start = 0, end = 0;
  bool dash = false;
  int dots = 0;        // dots and one-dot silences between elements before it
  int dashes = 0;      // dashes before it
  int letterGaps = 0;  // letter gaps before it
};

// The elements of `text` with their places (start and end not filled in).
std::vector<HeardElement> TextElements(std::string_view text);

// The lengths (ticks) of runs heard inside characters: keyed dots and dashes, and the
// silences between two elements of one character.
struct HeardRuns {
  std::vector<double> dots, dashes, silences;
};

// A dot's length in ticks and the keyer's timing from runs heard inside characters: each
// dot is a dot and the weight long, each silence a dot less the weight, each dash a dash and
// the weight. Their medians, so that a few runs misread count for little; the jitter from the
// dots' and silences' spread about theirs (the median absolute deviation, as a deviation).
// Nothing without enough of each kind.
struct RunTiming {
  double unit = 0;
  KeyerTiming timing;
};
std::optional<RunTiming> TimingFromRuns(const HeardRuns& runs);

// Where a known text starts (ticks) and its letter gap (dots), for a dot's length and a
// keyer's timing known: the least squares fit to the elements heard. Nothing without a letter
// gap among them.
std::optional<std::pair<double, double>> PlaceOfElements(std::span<const HeardElement> heard,
                                                         double unit, const KeyerTiming& timing);

// The edges of each element of a known text keyed with `timing` from `start` at `unit` ticks
// per dot, looked for in the envelope (`centred` as for FitKeyerTiming) a few tenths of a dot
// about where the timing puts them. Elements with an edge not found (no step from silence to
// keying there) are left out. `edgeLag`: ticks the envelope shows keying start late and end
// early (an envelope of energy crosses its middle later on a ramp than one of amplitude), taken
// out of the edges found.
std::vector<HeardElement> HeardEdges(std::span<const double> centred, std::string_view text,
                                     double start, double unit, double letterGap,
                                     const KeyerTiming& timing, double edgeLag = 0);

// An element's edge in the envelope near `at` (ticks): where keying starts (`rising`) or ends;
// not a number when there is none.
double EdgeNear(std::span<const double> centred, double at, double unit, bool rising);

// Where a known text was keyed and how: its start in ticks, the dot's length in ticks, the
// silence between letters in dots, and the keyer's timing.
struct TimingFit {
  double start = 0;
  double unit = 0;
  double letterGap = 3;
  KeyerTiming timing;
  double score = 0;         // the match: keyed energy where it keys, less that where it is silent
  bool edgesAgree = false;  // the elements' edges found in the envelope fit the timing
};

// Measures a keyer's timing on a known text from its keying envelope: `centred` holds, per
// tick, the envelope's energy less the level halfway between silence and keying (above nought
// where keyed), as running sums (centred[n] is the sum of ticks [0, n)). Starting from the
// place found with the book's timing (`start`, `unit` in ticks, `letterGap` in dots), searches
// dashes and weights over the measured ranges, letter gaps within half a dot (to a sixteenth:
// a keyer's letter gap need not be a multiple of a quarter), the start within half a dot and the
// dot's length within 8 %, and returns the timing whose elements and silences best fit the
// envelope; then each element's start and end are found in the envelope about where that puts them,
// and the timing is fitted to them (TimingFromElements) when they agree with it. The place, speed,
// letter gap and timing whose element starts and ends are nearest (least squares) those heard;
// nothing when too few elements are given or the fit is degenerate (no dash, no letter gap).
// `score` is the root mean square misfit, ticks.
std::optional<TimingFit> TimingFromElements(std::span<const HeardElement> heard);

// Whether a timing measured on a header is the book's within what the measure tells apart, and
// the book's timing the better guess: a dash of three dots to a twentieth of a dot (a frame's
// dashes then stray by a quarter dot at most over a character), a weight of 0.15 dots or less
// either way (a header heard at +3 dB measures the book's weight as up to a tenth of a dot
// either way; slots weighed as a dot long still hold most of such an element), and a jitter the
// lattice's quarter-dot step follows. On a weaker header (`headerSnr`: its keying's energy
// over its silences', per tick) noise moves the edges found, most of all the elements' ends:
// the book's keying measures wider, and reads lighter.
bool ShowsBookTiming(const KeyerTiming& t, double headerSnr);

TimingFit FitKeyerTiming(std::span<const double> centred, std::string_view text, double start,
                         double unit, double letterGap, double edgeLag = 0);

}  // namespace kirav::audio
