// The decoder's baseband buffer: coherent sums and the keying envelope over any stretch, the
// ends clamped to what is kept, and the oldest ticks dropped.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>

#include "decoding/audio/TickHistory.h"

namespace kirav::audio {
namespace {

TickHistory Steady(int count, std::complex<double> (*tick)(int)) {
  TickHistory history;
  for (int n = 0; n < count; ++n) history.Add(tick(n), 0.5 * n);
  return history;
}

TEST(TickHistory, SumsAndEnvelopeOverAStretchClampedToWhatIsKept) {
  // A hundred ticks of 1: the envelope of each is its last eight ticks summed, squared, over
  // eight (8 once eight are in; 1, 4, 9, ... over 8 before).
  const TickHistory ones = Steady(100, [](int) { return std::complex<double>(1, 0); });
  struct Case {
    std::int64_t a, b;
    double sum, energy;
  };
  const Case cases[] = {
      {0, 8, 8, 204.0 / 8},  // the envelope rising over the first eight ticks
      {10, 20, 10, 80},      // steady
      {-5, 3, 3, 14.0 / 8},  // before the first tick: from the first
      {95, 200, 5, 40},      // past the last: to the last
      {20, 10, 0, 0},        // the wrong way round: nothing
      {50, 50, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << ")");
    EXPECT_EQ(ones.Sum(c.a, c.b), std::complex<double>(c.sum, 0));
    EXPECT_DOUBLE_EQ(ones.Energy(c.a, c.b), c.energy);
  }
  // The envelope is coherent: ticks turning half a turn each (a tone half the tick rate off)
  // add to nothing once eight are in.
  const TickHistory turning =
      Steady(100, [](int n) { return std::complex<double>(n % 2 == 0 ? 1 : -1, 0); });
  EXPECT_DOUBLE_EQ(turning.Energy(8, 100), 0);
  EXPECT_DOUBLE_EQ(turning.Energy(0, 1), 1.0 / 8);
}

TEST(TickHistory, DropsOnlyAMinuteOrMoreAndKeepsTheRestAsItWas) {
  TickHistory history = Steady(70000, [](int n) { return std::complex<double>(1, n % 3); });
  const auto sum = history.Sum(65000, 70000);
  const double energy = history.Energy(65000, 70000);
  EXPECT_FALSE(history.DropBefore(30000));  // half a minute: not worth the copy
  EXPECT_EQ(history.Base(), 0);
  EXPECT_TRUE(history.DropBefore(65000));
  EXPECT_EQ(history.Base(), 65000);
  EXPECT_EQ(history.Available(), 70000);
  EXPECT_EQ(history.Sum(0, 70000), sum);  // what was dropped counts no more
  EXPECT_DOUBLE_EQ(history.Energy(60000, 70000), energy);
  EXPECT_EQ(history.Tick(65001), std::complex<float>(1, 65001 % 3));
  EXPECT_DOUBLE_EQ(history.Phase(65001), 0.5 * 65001);
  EXPECT_EQ(history.Clamp(10), 65000);
  // Ticks go on being added after the drop.
  history.Add({2, 0}, 0);
  EXPECT_EQ(history.Sum(70000, 70001), std::complex<double>(2, 0));
}

}  // namespace
}  // namespace kirav::audio
