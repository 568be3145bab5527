// The header watch on a channel's samples: it must see every header the decoder would take,
// early enough, and stay quiet on keying of another kind.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "KeyedTicks.h"
#include "decoding/audio/HeaderWatch.h"

namespace kirav::audio {
namespace {

constexpr double kRate = 1000;  // a channel sample a tick

// Feeds the samples in blocks of a spectrum's hop and asks after each; the first time it saw
// a header (seconds), or -1.
double FirstHeard(const TickHistory& ticks) {
  HeaderWatch watch(kRate);
  constexpr std::int64_t kBlock = 32;
  std::vector<std::complex<float>> block;
  for (std::int64_t n = 0; n < ticks.Available(); n += kBlock) {
    block.clear();
    for (std::int64_t k = n; k < std::min(n + kBlock, ticks.Available()); ++k)
      block.push_back(ticks.Tick(k));
    watch.Add(block);
    if (watch.Heard()) return static_cast<double>(n + kBlock) / kRate;
  }
  return watch.Heard(true) ? static_cast<double>(ticks.Available()) / kRate : -1;
}

TEST(HeaderWatch, SeesTheHeaderAndNotOtherKeying) {
  struct Case {
    const char* what;
    std::string text;
    double dotTicks, sigma;
    int letterGap;
    bool repeat;
    double seconds;
    double heardBy;  // seconds; 0: never heard
  };
  // A frame after a word space's silence: its header ends 82 dots in (92 with letter gaps of
  // 5), 4.9 s at 20 WPM. The watch first has to measure the speed on it; it has to see the
  // header within some 6 s of its end.
  const std::string frame = "  QZ7KTRKIRAV 02 1A2B 3C4D 5E6F 7A8B";
  const Case cases[] = {
      {"frame at 20 WPM, clear", frame, 60, 0.2, 3, false, 40, 11},
      {"frame at 20 WPM, in noise", frame, 60, 0.7, 3, false, 40, 11},
      {"frame at 15 WPM, letter gaps of 5 dots", frame, 80, 0.5, 5, false, 50, 14},
      {"frame at 30 WPM", frame, 40, 0.5, 3, false, 20, 10},
      {"another station calling", "CQ CQ DE QB8XR QB8XR K\n", 50, 0.3, 3, true, 120, 0},
      {"another station, slow and in noise", "CQ CQ DE QB8XR QB8XR K\n", 90, 0.7, 3, true, 120, 0},
      {"a carrier", "T", 1e6, 0.3, 3, false, 60, 0},
      {"noise alone", "", 60, 0.7, 3, false, 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Keying k;
    k.dotTicks = c.dotTicks;
    k.noise = c.sigma;
    k.letterGap = c.letterGap;
    k.repeat = c.repeat;
    const double heard = FirstHeard(test::KeyedTicks(c.text, k, c.seconds));
    if (c.heardBy > 0) {
      EXPECT_GT(heard, 0);
      EXPECT_LE(heard, c.heardBy);
    } else {
      EXPECT_EQ(heard, -1);
    }
  }
}

}  // namespace
}  // namespace kirav::audio
