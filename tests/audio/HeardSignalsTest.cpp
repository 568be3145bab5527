// The signals the listening panel shows: found where they are, keying told from carriers.
#include <gtest/gtest.h>

#include <vector>

#include "CwSynth.h"
#include "decoding/audio/HeardSignals.h"

namespace kirav::audio {
namespace {

// Pushes the samples in blocks of 1000, the last one shorter when the count is not a multiple
// (12000 samples give 12 full blocks), and reads the signals only after every block is in.
std::vector<HeardSignal> HeardIn(const std::vector<float>& samples, double rate) {
  HeardSignals heard(rate);
  constexpr std::size_t kBlock = 1000;
  for (std::size_t i = 0; i < samples.size(); i += kBlock)
    heard.Push(samples.data() + i, std::min(kBlock, samples.size() - i));
  return heard.Signals();
}

TEST(HeardSignals, FindsKeyingAndCarriersWhereTheyStandAndNothingInNoise) {
  constexpr double kRate = 12000;
  test::CwSignal keyed;
  keyed.text = "CQ CQ DE QB8XR QB8XR K CQ CQ DE QB8XR QB8XR K";
  keyed.toneHz = 870;
  keyed.sampleRate = kRate;
  keyed.snrDb = 15;
  keyed.leadSeconds = 0.5;
  // Copies the keyed signal's settings and changes only what makes it a carrier; with its own
  // noise off, the mix holds the band's noise once.
  test::CwSignal carrier = keyed;
  carrier.text = "T";
  carrier.dashDots = 1000;  // a tone held down the whole time
  carrier.toneHz = 1520;
  carrier.noise = false;
  carrier.leadSeconds = 0.3;
  std::vector<float> band = test::SynthesizeCw(keyed);
  std::vector<float> tone = test::SynthesizeCw(carrier);
  // Makes the carrier as long as the band, padding or cutting it, so the two line up sample for
  // sample when mixed.
  tone.resize(band.size());
  test::MixInto(band, tone);

  const std::vector<HeardSignal> signals = HeardIn(band, kRate);
  // The checks below expect the lower tone listed first.
  ASSERT_EQ(signals.size(), 2u);
  EXPECT_NEAR(signals[0].hz, 870, 8);
  EXPECT_FALSE(signals[0].steady);
  EXPECT_NEAR(signals[1].hz, 1520, 8);
  EXPECT_TRUE(signals[1].steady);

  // The keyed run's noise with no text and 20 s of tail: nothing may be reported.
  test::CwSignal noise = keyed;
  noise.text = "";
  noise.tailSeconds = 20;
  EXPECT_TRUE(HeardIn(test::SynthesizeCw(noise), kRate).empty());
}

}  // namespace
}  // namespace kirav::audio
