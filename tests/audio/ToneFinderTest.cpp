// The tone search: a tone in noise is found to within a fraction of a bin; noise alone, a
// tone too weak or one outside the band gives none.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <random>

#include "decoding/audio/ToneFinder.h"

namespace kirav::audio {
namespace {

// Feeds `seconds` of a tone (amplitude 0 for none) in white noise; the last tone found.
std::optional<double> LastTone(double rate, double hz, double amplitude, double noise,
                               double seconds) {
  ToneFinder finder(rate);
  std::mt19937 random(1);
  std::normal_distribution<double> gauss(0, noise);
  std::optional<double> found;
  const auto samples = static_cast<long>(seconds * rate);
  for (long n = 0; n < samples; ++n) {
    const double x =
        amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(n) / rate) +
        gauss(random);
    if (const auto tone = finder.Push(x)) found = tone;
  }
  return found;
}

TEST(ToneFinder, FindsAToneInNoiseAndNothingElse) {
  struct Case {
    double rate, hz, amplitude;
    bool found;
  };
  const Case cases[] = {
      // Clear tones across the band and the sample rates, between bins.
      {8000, 700.7, 0.1, true},
      {11025, 2950.3, 0.1, true},
      {44100, 1234.5, 0.05, true},
      {48000, 455, 0.05, true},
      // 4 dB under the noise in 500 Hz: it still stands out of the averaged spectrum; 20 dB
      // under, it does not.
      {8000, 1000.4, 0.03, true},
      {8000, 1000.4, 0.005, false},
      // Noise alone, and a strong tone below the band.
      {22050, 0, 0, false},
      {8000, 200, 0.3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.hz << " Hz at " << c.rate << " Hz, amplitude " << c.amplitude);
    const std::optional<double> tone = LastTone(c.rate, c.hz, c.amplitude, 0.1, 8);
    ASSERT_EQ(tone.has_value(), c.found);
    // Within a hertz: the mixer's sums over a dot want no more.
    if (c.found) {
      EXPECT_NEAR(*tone, c.hz, 1.0);
    }
  }
}

TEST(ToneFinder, BinsAreNarrowEnoughAtEveryRate) {
  for (double rate : {8000.0, 11025.0, 44100.0, 192000.0}) {
    const ToneFinder finder(rate);
    EXPECT_LE(finder.BinHz(), 6) << rate;
    EXPECT_GT(finder.BinHz(), 3) << rate;
  }
}

}  // namespace
}  // namespace kirav::audio
