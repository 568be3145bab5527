// The keying's speed and level from baseband ticks: known dot lengths keyed in noise, noise
// alone, and the confirmation of the first estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string_view>
#include <vector>

#include "KeyedTicks.h"
#include "decoding/audio/SpeedEstimator.h"
#include "decoding/audio/TickHistory.h"

namespace kirav::audio {
namespace {

constexpr double kTickRate = 1000;

// `seconds` of `text` keyed over and over at `dotTicks` a dot, the tone's amplitude
// `amplitude`, in complex noise of `noise` per component.
TickHistory Keyed(std::string_view text, double dotTicks, double amplitude, double noise,
                  double seconds) {
  return test::KeyedTicks(text, {dotTicks, amplitude, noise, true}, seconds);
}

TEST(SpeedEstimator, ReadsTheDotLengthAndLevelOfKeyingInNoise) {
  struct Case {
    std::string_view text;
    double dotTicks, amplitude, noise;
  };
  const Case cases[] = {
      {"CQ DE QZ7KTR QZ7KTRKIRAV 02", 60, 1, 0.3},  // 20 WPM, clear
      {"VVV DE QZ7KTR", 30, 1, 0.3},                // 40 WPM, the fastest read
      {"QZ7KTRKIRAV 04 1A2B", 120, 1, 0.3},         // 10 WPM, the slowest
      // 25 WPM, about as loud as the noise in a tick: a longer smoothing finds it.
      {"QZ7KTRKIRAV 08 4B59 66BE", 48, 1, 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.dotTicks << " ticks a dot");
    const auto estimate = Keyed(c.text, c.dotTicks, c.amplitude, c.noise, 22);
    const auto e = EstimateKeying(estimate, kTickRate);
    ASSERT_TRUE(e.has_value());
    ASSERT_TRUE(e->unit.has_value());
    EXPECT_NEAR(*e->unit / c.dotTicks, 1, 0.05);
    ASSERT_TRUE(e->level.has_value());
    // The keyed tone's amplitude, read a little high with the noise in its sum.
    EXPECT_GT(*e->level, 0.95 * c.amplitude);
    EXPECT_LT(*e->level, 1.25 * c.amplitude);
  }
}

TEST(SpeedEstimator, NoiseAloneGivesAFloorAndNoKeying) {
  const double sigma = 0.5;
  const auto e = EstimateKeying(Keyed("", 60, 0, sigma, 22), kTickRate);
  ASSERT_TRUE(e.has_value());
  EXPECT_FALSE(e->level.has_value());
  EXPECT_FALSE(e->unit.has_value());
  // Twice the 20 % quantile of an exponential energy of mean 2 sigma^2.
  EXPECT_NEAR(e->noise, 2 * -std::log(0.8) * 2 * sigma * sigma, 0.05);
  // Under two seconds: nothing at all.
  EXPECT_FALSE(EstimateKeying(Keyed("CQ", 60, 1, 0.3, 1.9), kTickRate).has_value());
}

TEST(SpeedEstimator, ReadsEvenPairsAsTheLongestDotTheyFit) {
  // The estimator sees a keyed run and the gap after it together: two, four, six... dots.
  // Pairs of two and four dots (I, S, H) fit the dot, and twice the dot clearly worse. E's
  // alone make pairs of four dots only, which a dot twice as long keys alike (a dot and the
  // gap after it): they read as twice the dot.
  struct Case {
    std::string_view text;
    double dotTicks, read;
  };
  const Case cases[] = {
      {"IIIIIIIIIIIIIIII", 40, 40},
      {"SHISHISHISHI", 60, 60},
      {"EEEEEEEEEEEEEEEE", 40, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto e = EstimateKeying(Keyed(c.text, c.dotTicks, 1, 0.2, 22), kTickRate);
    ASSERT_TRUE(e.has_value() && e->unit.has_value());
    EXPECT_NEAR(*e->unit / c.read, 1, 0.05);
  }
}

TEST(SpeedTracker, TakesTheFirstEstimateOnceTheNextConfirmsIt) {
  struct Case {
    std::vector<double> estimates;
    std::vector<bool> taken;
    double unit, median;
  };
  const Case cases[] = {
      {{60, 61}, {false, true}, 61, 61},
      // Not within 3 % of the one before: the next must confirm it.
      {{60, 70, 71.5}, {false, false, true}, 71.5, 71.5},
      // Once one is taken, every one is; the median is of the last nine.
      {{60, 60, 90, 30, 62}, {false, true, true, true, true}, 62, 62},
      {{50, 50, 50, 50, 50, 50, 80, 80, 80, 80, 80, 80},
       {false, true, true, true, true, true, true, true, true, true, true, true},
       80,
       80},
  };
  for (const Case& c : cases) {
    SpeedTracker tracker;
    EXPECT_EQ(tracker.Unit(), 0);
    std::vector<bool> taken;
    for (double e : c.estimates) taken.push_back(tracker.Take(e));
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(tracker.Unit(), c.unit);
    EXPECT_EQ(tracker.Median(), c.median);
  }
}

}  // namespace
}  // namespace kirav::audio
