// The keyer's timing measured from the envelope of a known text, on envelopes made from arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "decoding/audio/KeyerTiming.h"

namespace kirav::audio {
namespace {

constexpr std::string_view kText = "QZ7KTRKIRAV";

TEST(KeyerTiming, PlacesElementsByDashAndWeight) {
  // K (-.-) then T (-), four dots apart: starts move with the dash, ends with the weight too.
  const std::vector<KeyedSpan> spans = KeyedSpans("KT", 4, {3.4, 0.3});
  ASSERT_EQ(spans.size(), 4U);
  const double starts[] = {0, 4.4, 6.4, 13.8};
  const double ends[] = {3.7, 5.7, 10.1, 17.5};
  for (std::size_t i = 0; i < spans.size(); ++i) {
    EXPECT_NEAR(spans[i].start, starts[i], 1e-9) << i;
    EXPECT_NEAR(spans[i].end, ends[i], 1e-9) << i;
  }
  EXPECT_EQ(spans[3].letter, 1);
  EXPECT_TRUE(spans[3].dash);
  EXPECT_NEAR(KeyedLength("KT", 4, {3.4, 0.3}), 17.2, 1e-9);
  EXPECT_NEAR(KeyedLength("KT", 3, {}), 15, 1e-9);
}

// Running sums of an envelope keyed as `timing` from tick `start` at `unit` ticks per dot:
// +1 a tick where keyed, -1 where silent, with noise of deviation `noise` added.
std::vector<double> Envelope(const KeyerTiming& timing, double letterGap, double start, double unit,
                             double noise, unsigned seed) {
  const std::vector<KeyedSpan> spans = KeyedSpans(kText, letterGap, timing);
  const auto ticks = static_cast<std::size_t>(start + spans.back().end * unit + 200);
  std::vector<double> level(ticks, -1.0);
  for (const KeyedSpan& s : spans)
    for (auto n = static_cast<std::size_t>(std::lround(start + s.start * unit));
         n < static_cast<std::size_t>(std::lround(start + s.end * unit)); ++n)
      level[n] = 1;
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0, 1);
  std::vector<double> sums{0};
  for (double v : level) sums.push_back(sums.back() + v + (noise > 0 ? noise * gauss(random) : 0));
  return sums;
}

TEST(KeyerTiming, MeasuresDashWeightAndPlaceFromAKnownText) {
  struct Case {
    double dash, weight, letterGap, unit, noise;
  };
  const Case cases[] = {
      {3, 0, 3, 60, 0},         // the book's timing
      {2.8, -0.2, 3.5, 50, 0},  // short dashes, light
      {3.4, 0.3, 4.5, 40, 0},   // long dashes, heavy, stretched letter gaps
      {3.2, 0.1, 5, 80, 0},     // slow
      {2.9, 0.25, 3, 30, 0},    // fast
      {3.3, -0.1, 4, 48, 2.0},  // in noise twice the keying's level per tick
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dash " << c.dash << " weight " << c.weight);
    const double start = 300;
    const std::vector<double> sums =
        Envelope({c.dash, c.weight}, c.letterGap, start, c.unit, c.noise, 7);
    // Found with the book's timing: a little off in place and speed, the letter gap to half a dot.
    const double gapFound = std::round(c.letterGap * 2) / 2;
    const TimingFit fit =
        FitKeyerTiming(sums, kText, start + 0.3 * c.unit, c.unit * 1.02, gapFound);
    EXPECT_NEAR(fit.timing.dash, c.dash, 0.06);
    EXPECT_NEAR(fit.timing.weight, c.weight, 0.06);
    EXPECT_NEAR(fit.letterGap, c.letterGap, 0.26);
    EXPECT_NEAR(fit.start, start, 0.1 * c.unit);
    EXPECT_NEAR(fit.unit / c.unit, 1, 0.01);
    EXPECT_TRUE(fit.edgesAgree);
  }
}

// The elements of the text as keyed from `start` at `unit` ticks per dot.
std::vector<HeardElement> Heard(const KeyerTiming& timing, double letterGap, double start,
                                double unit) {
  std::vector<HeardElement> heard = TextElements(kText);
  const std::vector<KeyedSpan> spans = KeyedSpans(kText, letterGap, timing);
  EXPECT_EQ(heard.size(), spans.size());
  for (std::size_t i = 0; i < heard.size(); ++i) {
    heard[i].start = start + spans[i].start * unit;
    heard[i].end = start + spans[i].end * unit;
  }
  return heard;
}

TEST(KeyerTiming, FitsTimingAndPlaceToElementsHeard) {
  const KeyerTiming timing{3.3, 0.2};
  std::vector<HeardElement> heard = Heard(timing, 3.7, 250, 55);
  const std::optional<TimingFit> fit = TimingFromElements(heard);
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->timing.dash, 3.3, 1e-6);
  EXPECT_NEAR(fit->timing.weight, 0.2, 1e-6);
  EXPECT_NEAR(fit->letterGap, 3.7, 1e-6);
  EXPECT_NEAR(fit->unit, 55, 1e-6);
  EXPECT_NEAR(fit->start, 250, 1e-6);
  EXPECT_NEAR(fit->score, 0, 1e-6);
  // Placed again for a known dot and timing: the start and the letter gap.
  const auto place = PlaceOfElements(heard, 55, timing);
  ASSERT_TRUE(place);
  EXPECT_NEAR(place->first, 250, 1e-6);
  EXPECT_NEAR(place->second, 3.7, 1e-6);
  // Too few elements, or no letter gap among them: nothing to fit.
  EXPECT_FALSE(TimingFromElements(std::span(heard).first(3)));
  EXPECT_FALSE(PlaceOfElements(std::span(heard).first(3), 55, timing));
}

TEST(KeyerTiming, MeasuresTimingAndJitterFromRunsInsideCharacters) {
  // Dots of 1.2 dots, silences of 0.8, dashes of 3.4 at 40 ticks per dot: a weight of 0.2 and
  // a dash of 3.2; each run off by up to a tenth of a dot either way, and two misread.
  HeardRuns runs;
  const double wobble[] = {-4, 4, -2, 2, 0, -4, 4};
  for (double w : wobble) {
    runs.dots.push_back(48 + w);
    runs.silences.push_back(32 - w);
    runs.dashes.push_back(136 + w);
  }
  runs.dots.push_back(140);  // a dash taken for a dot
  runs.dots.push_back(20);   // a dot cut short by noise
  const std::optional<RunTiming> t = TimingFromRuns(runs);
  ASSERT_TRUE(t);
  EXPECT_NEAR(t->unit, 40, 1);
  EXPECT_NEAR(t->timing.weight, 0.2, 0.03);
  EXPECT_NEAR(t->timing.dash, 3.2, 0.05);
  EXPECT_GT(t->timing.jitter, 0.05);
  EXPECT_LT(t->timing.jitter, 0.15);
  // Steady runs: no jitter. Too few dashes: nothing.
  const HeardRuns steady{{40, 40, 40, 40, 40}, {120, 120, 120, 120, 120}, {40, 40, 40, 40, 40}};
  ASSERT_TRUE(TimingFromRuns(steady));
  EXPECT_EQ(TimingFromRuns(steady)->timing, (KeyerTiming{3, 0, 0}));
  EXPECT_FALSE(TimingFromRuns({{40, 40, 40, 40, 40}, {120}, {40, 40, 40, 40, 40}}));
}

TEST(KeyerTiming, TakesTheBooksTimingWithinWhatTheHeadersLevelTellsApart) {
  struct Case {
    double dash, weight, jitter, headerSnr;
    bool book;
  };
  const Case cases[] = {
      {3.00, 0.00, 0.00, 8.0, true},
      {3.04, -0.11, 0.00, 7.0, true},   // the book's keying measured on a clear header
      {3.00, -0.20, 0.00, 7.0, false},  // a light keyer, plainly heard
      {3.10, 0.00, 0.00, 7.0, false},   // a long dash, plainly heard
      {3.00, -0.20, 0.00, 3.8, true},   // the book's keying on a weak header reads light
      {2.90, -0.28, 0.00, 1.8, true},
      {3.10, -0.17, 0.00, 2.0, true},
      {3.00, 0.25, 0.00, 2.0, false},  // heavy: noise makes keying read lighter, not heavier
      {3.30, 0.00, 0.00, 2.0, false},  // a dash far from the book's
      {2.70, -0.10, 0.00, 2.0, false},
      {3.00, 0.00, 0.15, 2.0, false},  // a wide jitter is no book's keyer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dash " << c.dash << ", weight " << c.weight
                                    << ", jitter " << c.jitter << ", header " << c.headerSnr);
    EXPECT_EQ(ShowsBookTiming({c.dash, c.weight, c.jitter}, c.headerSnr), c.book);
  }
}

TEST(KeyerTiming, KeepsThePlaceGivenWhenNothingIsHeard) {
  const std::vector<double> silent(2000, 0.0);
  const TimingFit fit = FitKeyerTiming(silent, kText, 100, 20, 3);
  EXPECT_EQ(fit.timing, KeyerTiming{});
  EXPECT_EQ(fit.start, 100);
  EXPECT_EQ(fit.unit, 20);
  EXPECT_FALSE(fit.edgesAgree);
  EXPECT_TRUE(FitKeyerTiming(std::vector<double>{}, kText, 100, 20, 3).timing == KeyerTiming{});
}

}  // namespace
}  // namespace kirav::audio
