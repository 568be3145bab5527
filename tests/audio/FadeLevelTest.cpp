// The keyed level along a frame's elements, and where it replaces the window's, on known
// elements.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "decoding/audio/FadeLevel.h"

namespace kirav::audio {
namespace {

constexpr double kUnitTicks = 60;  // 20 WPM

// A dot at every other unit from `from` to `to`, its coherent sum that of keying of amplitude
// `amplitude(unit)` per tick with the noise's expected power added.
template <typename Amplitude>
std::vector<ElementPower> Dots(int from, int to, double noisePerTick, Amplitude amplitude) {
  std::vector<ElementPower> dots;
  for (int k = from; k < to; k += 2) {
    const double sum = amplitude(k + 0.5) * kUnitTicks;
    dots.push_back({double(k), 1, sum * sum + noisePerTick * kUnitTicks, kUnitTicks});
  }
  return dots;
}

TEST(FadeLevel, FollowsTheKeyedAmplitudeAlongTheElements) {
  constexpr double kNoise = 0.5;
  // A steady tone of amplitude 2: its level (power a tick, times a unit's ticks) everywhere
  // within reach of a dot, the noise taken out; nothing known past the last dot's reach.
  const std::vector<double> steady =
      LevelAlongElements(Dots(0, 20, kNoise, [](double) { return 2.0; }), kNoise, kUnitTicks, 40);
  for (int k = 0; k < 20; ++k)
    EXPECT_NEAR(steady[static_cast<std::size_t>(k)], 4 * kUnitTicks, 1e-9) << k;
  EXPECT_LT(steady[30], 0);

  // A null: the amplitude falls linearly to a tenth at unit 20 and rises again. The level
  // there is the null's (within what a reach of a few units averages), far below the peaks'.
  auto vee = [](double unit) { return 0.1 + 0.9 * std::min(1.0, std::abs(unit - 20) / 12); };
  const std::vector<double> null =
      LevelAlongElements(Dots(0, 40, kNoise, vee), kNoise, kUnitTicks, 40);
  const auto amplitudeAt = [&](int k) {
    return std::sqrt(null[static_cast<std::size_t>(k)] / kUnitTicks);
  };
  EXPECT_NEAR(amplitudeAt(3), 1.0, 0.02);
  EXPECT_NEAR(amplitudeAt(14), vee(14.5), 0.02);  // on the slope: the amplitude's mean
  EXPECT_LT(amplitudeAt(20), 0.3);
  EXPECT_NEAR(amplitudeAt(26), vee(26.5), 0.02);

  // A dot with less power than the noise alone gives: no keying, a level of nothing.
  const std::vector<ElementPower> lost = {{5, 1, 0.5 * kNoise * kUnitTicks, kUnitTicks}};
  EXPECT_EQ(LevelAlongElements(lost, kNoise, kUnitTicks, 10)[5], 0);
}

TEST(FadeLevel, TakesTheElementsLevelOnlyInANullTheWindowDoesNotFollow) {
  struct Case {
    const char* what;
    std::vector<double> window, along, followed;
    bool changed;
  };
  const Case cases[] = {
      {"keying as strong as the window says", {10, 10, 10}, {9, 11, 6}, {10, 10, 10}, false},
      {"a null", {10, 10, 10, 10, 10}, {9, 9, 1, 0, 9}, {10, 10, 1, 0, 10}, true},
      // Weak keying all along: the elements' level lies below the window's (which takes the
      // strongest slots, noise included) but shows no null.
      {"weaker than the window throughout", {10, 10, 10}, {4, 3, 4}, {10, 10, 10}, false},
      {"no element within reach", {10, 10}, {-1, -1}, {10, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> level = c.window;
    EXPECT_EQ(FollowFade(level, c.along, 2), c.changed);
    EXPECT_EQ(level, c.followed);
  }
}

}  // namespace
}  // namespace kirav::audio
