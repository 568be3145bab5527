// The mixer to baseband: a tone at the mixer's frequency gives steady ticks, one off it turns
// them by its offset, and the image at twice the tone stays down.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "decoding/audio/ToneMixer.h"

namespace kirav::audio {
namespace {

TEST(ToneMixer, TicksOfAToneHoldStillOrTurnByItsOffsetWithTheImageDown) {
  struct Case {
    double rate;
    int tickSamples;
    double hz, offsetHz;
  };
  const Case cases[] = {
      {8000, 8, 715, 0},     // the image at the strongest side lobe of the tick's filter
      {8000, 8, 1000, 0},    // the image on a null
      {44100, 44, 1234, 0},  // a tick not a whole millisecond
      {11025, 11, 2900, 0},  // near the top of the band
      {8000, 8, 800, 5},     // 5 Hz off: 1.8 degrees a tick
      {48000, 48, 600, -20},
  };
  // The image stays 17 dB down on the tone.
  const double imageLimit = std::pow(10, -17.0 / 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " + " << c.offsetHz << " Hz at " << c.rate);
    ToneMixer mixer(c.rate, c.tickSamples);
    mixer.SetTone(c.hz);
    std::vector<ToneMixer::Tick> ticks;
    for (int n = 0; n < 200 * c.tickSamples; ++n) {
      const double x = std::cos(2 * std::numbers::pi * (c.hz + c.offsetHz) * n / c.rate + 0.3);
      if (const auto tick = mixer.Mix(x)) ticks.push_back(*tick);
    }
    ASSERT_EQ(ticks.size(), 200u);
    const double turn = 2 * std::numbers::pi * c.offsetHz * c.tickSamples / c.rate;
    // Each tick turned back by the offset: a steady phasor of half the tone's amplitude.
    std::complex<double> mean{};
    for (std::size_t k = 2; k < ticks.size(); ++k)
      mean += ticks[k].z * std::polar(1.0, -turn * static_cast<double>(k));
    mean /= static_cast<double>(ticks.size() - 2);
    EXPECT_NEAR(std::abs(mean), 0.5, 0.02);
    for (std::size_t k = 2; k < ticks.size(); ++k) {
      const auto steady = ticks[k].z * std::polar(1.0, -turn * static_cast<double>(k));
      ASSERT_LT(std::abs(steady - mean), imageLimit * 0.5) << "tick " << k;
    }
    // The mixer's phase at each tick's end, unwrapped.
    const double step = -2 * std::numbers::pi * c.hz / c.rate * c.tickSamples;
    EXPECT_NEAR(mixer.TickPhaseStep(), step, 1e-12);
    EXPECT_NEAR(ticks.back().phase, step * 200, 1e-6);
  }
}

TEST(ToneMixer, ARetunedToneIsMixedFromTheNextSampleOn) {
  ToneMixer mixer(8000, 8);
  EXPECT_EQ(mixer.ToneHz(), 0);
  mixer.SetTone(500);
  std::vector<ToneMixer::Tick> ticks;
  for (int n = 0; n < 800; ++n) {
    if (n == 400) mixer.SetTone(1500);
    const double hz = n < 400 ? 500 : 1500;
    // The tone jumps with the mixer, its phase running on.
    if (const auto tick = mixer.Mix(std::cos(2 * std::numbers::pi * hz * n / 8000))) {
      ticks.push_back(*tick);
    }
  }
  EXPECT_EQ(mixer.ToneHz(), 1500);
  ASSERT_EQ(ticks.size(), 100u);
  // Steady before the jump and again after it, with the phase the jump left.
  EXPECT_NEAR(std::abs(ticks[40].z - ticks[45].z), 0, 0.05);
  EXPECT_NEAR(std::abs(ticks[60].z - ticks[95].z), 0, 0.05);
  EXPECT_NEAR(std::abs(ticks[95].z), 0.5, 0.02);
  const double before = -2 * std::numbers::pi * 500 / 8000,
               after = -2 * std::numbers::pi * 1500 / 8000;
  EXPECT_NEAR(ticks.back().phase, 400 * before + 400 * after, 1e-6);
}

}  // namespace
}  // namespace kirav::audio
