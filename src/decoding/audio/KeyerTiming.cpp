#include "decoding/audio/KeyerTiming.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "decoding/audio/FrameLattice.h"
#include "decoding/audio/MorseCode.h"

namespace kirav::audio {

std::vector<KeyedSpan> KeyedSpans(std::string_view text, double letterGap,
                                  const KeyerTiming& timing) {
  std::vector<KeyedSpan> spans;
  double at = 0;
  for (std::size_t letter = 0; letter < text.size(); ++letter) {
    if (letter > 0) at += letterGap - 1;
    for (char e : MorsePattern(text[letter])) {
      const bool dash = e == '-';
      const double length = dash ? timing.dash : 1.0;
      spans.push_back({at, at + length + timing.weight, dash, static_cast<int>(letter)});
      at += length + 1;
    }
  }
  return spans;
}

double KeyedLength(std::string_view text, double letterGap, const KeyerTiming& timing) {
  const std::vector<KeyedSpan> spans = KeyedSpans(text, letterGap, timing);
  return spans.empty() ? 0 : spans.back().end - timing.weight;
}

std::vector<HeardElement> TextElements(std::string_view text) {
  std::vector<HeardElement> elements;
  HeardElement at;
  for (std::size_t letter = 0; letter < text.size(); ++letter) {
    if (letter > 0 && !elements.empty()) {
      // The step from the last element to this letter: its length and the letter gap.
      --at.dots;
      ++at.letterGaps;
    }
    for (char e : MorsePattern(text[letter])) {
      at.dash = e == '-';
      elements.push_back(at);
      (at.dash ? at.dashes : at.dots) += 1;
      at.dots += 1;  // the silence after it
    }
  }
  return elements;
}

std::optional<TimingFit> TimingFromElements(std::span<const HeardElement> heard) {
  // Unknowns (ticks): start, dot, dash, letter gap, weight. A start is start + dots * dot +
  // dashes * dash + letterGaps * gap; an end is that, its own length and the weight.
  constexpr int kUnknowns = 5;
  using Row = std::array<double, kUnknowns>;
  std::array<Row, kUnknowns> normal{};
  Row right{};
  int dashes = 0, letterGaps = 0;
  auto add = [&](const Row& row, double value) {
    for (int i = 0; i < kUnknowns; ++i) {
      for (int j = 0; j < kUnknowns; ++j) normal[i][j] += row[i] * row[j];
      right[i] += row[i] * value;
    }
  };
  for (const HeardElement& e : heard) {
    const Row start{1, double(e.dots), double(e.dashes), double(e.letterGaps), 0};
    Row end = start;
    (e.dash ? end[2] : end[1]) += 1;
    end[4] = 1;
    add(start, e.start);
    add(end, e.end);
    dashes += e.dash ? 1 : 0;
    letterGaps = std::max(letterGaps, e.letterGaps);
  }
  // Enough to fit five unknowns with some to spare.
  constexpr std::size_t kFewestElements = 6;
  if (heard.size() < kFewestElements || dashes == 0 || letterGaps == 0) return std::nullopt;
  // Gaussian elimination with partial pivoting.
  std::array<double, kUnknowns> x{};
  for (int c = 0; c < kUnknowns; ++c) {
    int pivot = c;
    for (int r = c + 1; r < kUnknowns; ++r)
      if (std::abs(normal[r][c]) > std::abs(normal[pivot][c])) pivot = r;
    if (std::abs(normal[pivot][c]) < 1e-9) return std::nullopt;
    std::swap(normal[c], normal[pivot]);
    std::swap(right[c], right[pivot]);
    for (int r = c + 1; r < kUnknowns; ++r) {
      const double f = normal[r][c] / normal[c][c];
      for (int k = c; k < kUnknowns; ++k) normal[r][k] -= f * normal[c][k];
      right[r] -= f * right[c];
    }
  }
  for (int c = kUnknowns; c-- > 0;) {
    double v = right[c];
    for (int k = c + 1; k < kUnknowns; ++k) v -= normal[c][k] * x[k];
    x[c] = v / normal[c][c];
  }
  if (x[1] <= 0) return std::nullopt;
  TimingFit fit;
  fit.start = x[0];
  fit.unit = x[1];
  fit.timing = {x[2] / x[1], x[4] / x[1]};
  fit.letterGap = x[3] / x[1];
  double misfit = 0;
  for (const HeardElement& e : heard) {
    const double start = x[0] + e.dots * x[1] + e.dashes * x[2] + e.letterGaps * x[3];
    const double end = start + (e.dash ? x[2] : x[1]) + x[4];
    misfit += (e.start - start) * (e.start - start) + (e.end - end) * (e.end - end);
  }
  fit.score = std::sqrt(misfit / (2.0 * static_cast<double>(heard.size())));
  return fit;
}

namespace {

// The running sum at a fractional tick, between the two ticks around it.
double SumAt(std::span<const double> sums, double at) {
  const double last = static_cast<double>(sums.size() - 1);
  at = std::clamp(at, 0.0, last);
  const auto i = static_cast<std::size_t>(at);
  if (i + 1 >= sums.size()) return sums.back();
  return sums[i] + (at - static_cast<double>(i)) * (sums[i + 1] - sums[i]);
}

// The match of elements placed from `start` at `unit` ticks per dot: keyed energy in their
// spans, less that in the silences between them.
double Match(std::span<const double> sums, const std::vector<KeyedSpan>& spans, double start,
             double unit) {
  double keyed = 0;
  for (const KeyedSpan& s : spans)
    keyed += SumAt(sums, start + s.end * unit) - SumAt(sums, start + s.start * unit);
  const double whole = SumAt(sums, start + spans.back().end * unit) -
                       SumAt(sums, start + spans.front().start * unit);
  return 2 * keyed - whole;
}

// Where keying starts (`rising`) or ends near `at` (ticks): the step from below the middle level
// to above it (or back) that sums the most over a few tenths of a dot either side, looked for
// within a few tenths of a dot. Less than the shortest element or silence (0.6 dots at the
// heaviest weight), so that no neighbour's edge comes in.
double FindEdge(std::span<const double> sums, double at, double unit, bool rising) {
  constexpr double kEdgeSide = 0.35, kEdgeReach = 0.4;  // dots
  const double side = kEdgeSide * unit, reach = kEdgeReach * unit;
  double best = -std::numeric_limits<double>::infinity(), where = at;
  for (double t = at - reach; t <= at + reach; t += 1) {
    const double after = SumAt(sums, t + side) - SumAt(sums, t);
    const double before = SumAt(sums, t) - SumAt(sums, t - side);
    const double step = rising ? after - before : before - after;
    if (step > best) {
      best = step;
      where = t;
    }
  }
  // No step at all: nothing keyed there, or nothing but keying.
  return best > 0 ? where : std::numeric_limits<double>::quiet_NaN();
}

// Rounds of edges found and fitted: the second starts from the first's better places.
constexpr int kEdgeRounds = 2;
// A fit whose edges stray from it by more than this (dots, root mean square) found edges of
// something else: noise, a fade.
constexpr double kMostEdgeMisfit = 0.2;
// The dot's length is searched within this share of the one given; a fit to the edges
// further away is not taken.
constexpr double kUnitReach = 0.08;

struct Grid {
  double dashStep, weightStep, dashReach, weightReach;
  double gapStep;    // dots
  int gapSteps;      // either way
  double unitStep;   // fraction of the unit
  int unitSteps;     // either way
  double startStep;  // dots
  int startSteps;    // either way
};

}  // namespace

double EdgeNear(std::span<const double> centred, double at, double unit, bool rising) {
  return FindEdge(centred, at, unit, rising);
}

std::vector<HeardElement> HeardEdges(std::span<const double> centred, std::string_view text,
                                     double start, double unit, double letterGap,
                                     const KeyerTiming& timing, double edgeLag) {
  std::vector<HeardElement> heard = TextElements(text);
  const std::vector<KeyedSpan> spans = KeyedSpans(text, letterGap, timing);
  for (std::size_t i = 0; i < heard.size(); ++i) {
    heard[i].start = FindEdge(centred, start + spans[i].start * unit, unit, true) - edgeLag;
    heard[i].end = FindEdge(centred, start + spans[i].end * unit, unit, false) + edgeLag;
  }
  std::erase_if(heard,
                [](const HeardElement& e) { return std::isnan(e.start) || std::isnan(e.end); });
  return heard;
}

std::optional<RunTiming> TimingFromRuns(const HeardRuns& runs) {
  // A median of fewer runs than this is too much at the mercy of the jitter.
  constexpr std::size_t kFewestRuns = 5;
  if (runs.dots.size() < kFewestRuns || runs.dashes.size() < kFewestRuns ||
      runs.silences.size() < kFewestRuns)
    return std::nullopt;
  auto median = [](std::vector<double> v) {
    const auto middle = v.begin() + static_cast<long>(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
  };
  const double dot = median(runs.dots), silence = median(runs.silences), dash = median(runs.dashes);
  RunTiming t;
  t.unit = (dot + silence) / 2;
  if (t.unit <= 0) return std::nullopt;
  t.timing.weight = (dot - silence) / 2 / t.unit;
  t.timing.dash = dash / t.unit - t.timing.weight;
  std::vector<double> spread;
  for (double d : runs.dots) spread.push_back(std::abs(d - dot));
  for (double d : runs.silences) spread.push_back(std::abs(d - silence));
  // A normal law's deviation is this many times its median absolute deviation.
  constexpr double kDeviationPerMad = 1.4826;
  t.timing.jitter = kDeviationPerMad * median(spread) / t.unit;
  return t;
}

std::optional<std::pair<double, double>> PlaceOfElements(std::span<const HeardElement> heard,
                                                         double unit, const KeyerTiming& timing) {
  // Each edge less what the dot and the timing account for is start + letterGaps * gap.
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  auto add = [&](double x, double y) {
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  };
  for (const HeardElement& e : heard) {
    const double before = (e.dots + e.dashes * timing.dash) * unit;
    const double length = (e.dash ? timing.DashOn() : timing.DotOn()) * unit;
    add(e.letterGaps, e.start - before);
    add(e.letterGaps, e.end - before - length);
  }
  const double spread = n * sxx - sx * sx;
  if (n < 4 || spread <= 0) return std::nullopt;
  const double gap = (n * sxy - sx * sy) / spread;
  return std::make_pair((sy - gap * sx) / n, gap / unit);
}

bool ShowsBookTiming(const KeyerTiming& t, double headerSnr) {
  // Headers of the book's keying on the tuning corpus measure, over their silences at 6.6 and
  // more (+3 dB in 500 Hz and up), a dash within 0.07 dots of three and a weight of -0.11 to
  // 0; at 1.3 to 4.4 (0 and -3 dB), a dash most often within 0.12 dots (a few 0.2 off) and a
  // weight of -0.28 to 0.05. Keyers of their own timing measure far outside these more often.
  // Between the two: a header clear enough to tell the book's timing to a twentieth.
  constexpr double kClearHeaderSnr = 5;
  const bool clear = headerSnr >= kClearHeaderSnr;
  const double bookDash = clear ? 0.05 : 0.12;
  const double lightest = clear ? -0.15 : -0.3;
  constexpr double kHeaviest = 0.15;
  return std::abs(t.dash - 3) <= bookDash && t.weight >= lightest && t.weight <= kHeaviest &&
         t.jitter <= kWideJitter;
}

TimingFit FitKeyerTiming(std::span<const double> centred, std::string_view text, double start,
                         double unit, double letterGap, double edgeLag) {
  TimingFit best;
  best.start = start;
  best.unit = unit;
  best.letterGap = letterGap;
  if (centred.size() < 2 || text.empty() || unit <= 0) return best;
  best.score = Match(centred, KeyedSpans(text, letterGap, best.timing), start, unit);
  // A coarse search over the dash's range, the weight left at none (it moves the elements'
  // ends only), then a fine one about its best. The dot's length found with the book's timing
  // is off by as much as the dash is: up to a twentieth for the longest dashes (each dash and
  // the silence after it taken for four dots).
  const double midDash = (kShortestDash + kLongestDash) / 2;
  const Grid coarse{0.1,
                    0.1,
                    (kLongestDash - kShortestDash) / 2,
                    0,
                    0.25,
                    4,
                    0.01,
                    static_cast<int>(std::lround(kUnitReach / 0.01)),
                    0.125,
                    4};
  const Grid fine{0.025, 0.05, 0.05, 0.05, 1.0 / 16, 1, 0.0025, 2, 1.0 / 32, 2};
  auto search = [&](const Grid& g, double dashAbout, double weightAbout, double gapAbout,
                    double startAbout, double unitAbout) {
    TimingFit found = best;
    for (double dash = std::max(kShortestDash, dashAbout - g.dashReach);
         dash <= std::min(kLongestDash, dashAbout + g.dashReach) + 1e-9; dash += g.dashStep) {
      for (double weight = std::max(kLightestWeight, weightAbout - g.weightReach);
           weight <= std::min(kHeaviestWeight, weightAbout + g.weightReach) + 1e-9;
           weight += g.weightStep) {
        for (int q = -g.gapSteps; q <= g.gapSteps; ++q) {
          const double gap = gapAbout + q * g.gapStep;
          if (gap < 1) continue;
          const KeyerTiming timing{dash, weight};
          const std::vector<KeyedSpan> spans = KeyedSpans(text, gap, timing);
          for (int i = -g.unitSteps; i <= g.unitSteps; ++i) {
            const double u = unitAbout * (1 + i * g.unitStep);
            for (int j = -g.startSteps; j <= g.startSteps; ++j) {
              const double s = startAbout + j * g.startStep * unitAbout;
              const double score = Match(centred, spans, s, u);
              if (score > found.score) found = {s, u, gap, timing, score};
            }
          }
        }
      }
    }
    return found;
  };
  best = search(coarse, midDash, 0, letterGap, start, unit);
  // The fine search walks on from its best until that stays put: the coarse grid may leave it
  // further away than one fine search reaches (the dash, the letter gap and the dot's length
  // trade one for another over a short text).
  constexpr int kMostFineSearches = 6;
  for (int i = 0; i < kMostFineSearches; ++i) {
    const TimingFit before = best;
    best =
        search(fine, best.timing.dash, best.timing.weight, best.letterGap, best.start, best.unit);
    if (best.score <= before.score) break;
  }
  // Over a short text the dash, the letter gap and the dot's length trade one for another:
  // the grid finds where the elements lie more surely than the timing that puts them there.
  // Each element's edges, looked for about where the grid puts them, tell the timing apart.
  for (int round = 0; round < kEdgeRounds; ++round) {
    const std::vector<HeardElement> heard =
        HeardEdges(centred, text, best.start, best.unit, best.letterGap, best.timing, edgeLag);
    const std::optional<TimingFit> fit = TimingFromElements(heard);
    if (!fit || fit->score > kMostEdgeMisfit * best.unit ||
        std::abs(fit->unit / unit - 1) > kUnitReach || fit->timing.dash < kShortestDash ||
        fit->timing.dash > kLongestDash || fit->timing.weight < kLightestWeight ||
        fit->timing.weight > kHeaviestWeight || std::abs(fit->letterGap - letterGap) > 1)
      break;
    best = *fit;
    best.edgesAgree = true;
    best.score =
        Match(centred, KeyedSpans(text, best.letterGap, best.timing), best.start, best.unit);
  }
  return best;
}

}  // namespace kirav::audio
