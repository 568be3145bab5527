// A frame's soft values: keyed slots read as keyed and silent ones as silent, against the
// noise and level the header shows, and a slot weighed against the phase of the keying around.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "KeyedTicks.h"
#include "decoding/BeaconFormat.h"
#include "decoding/audio/FrameSlots.h"
#include "decoding/audio/HeaderSearch.h"

namespace kirav::audio {
namespace {

TEST(FrameSlots, LogBesselI0KnownValues) {
  // log I0(x) from the series of I0 summed exactly; the fit holds to 1e-7 of I0 on either side
  // of 3.75.
  const struct {
    double x, log;
  } cases[] = {{0, 0},         {1, 0.2359144},  {3, 1.5853076},  {3.75, 2.2103542},
               {5, 3.3046818}, {10, 7.9429721}, {50, 47.1275755}};
  for (const auto& c : cases) EXPECT_NEAR(LogBesselI0(c.x), c.log, 1e-6) << c.x;
  // No keying heard: the ratio is the keying's energy over the noise, against it.
  EXPECT_DOUBLE_EQ(KeyedLlr(0, 3, 2), -4.5);
  EXPECT_EQ(KeyedLlr(5, 3, 0), 0);  // no noise measured: nothing told
}

// The header, then E and T after letter gaps of three dots, 60 ticks a dot, a tick's keyed
// amplitude 1 over noise of 1 per component: a dot's energy 15 dB over the noise of its sum.
class KeyedFrame : public ::testing::Test {
 protected:
  static constexpr double kDot = 60;
  void SetUp() override {
    test::Keying k;
    k.dotTicks = kDot;
    k.noise = 1;
    ticks_ = test::KeyedTicks(std::string(kBeaconHeader) + "ET", k, 12);
    header_ = MakeHeaderTemplate(3);
    slots_.Prepare(ticks_, 0, kDot, header_, {}, false, 0);
  }
  // Quarter units from the header's start of `units` after the header's end.
  int After(double units) const {
    return static_cast<int>(std::lround(4 * (header_.units + units)));
  }
  TickHistory ticks_;
  HeaderTemplate header_;
  FrameSlots slots_;
};

TEST_F(KeyedFrame, KeyedSlotsReadKeyedAndSilentOnesSilent) {
  const struct {
    const char* where;
    double units;  // after the header's end
    bool dot;      // the dot's ratio, else the dash's
    double low, high;
  } cases[] = {
      {"E's dot", 3, true, 15, 1e9},
      {"T's dash", 7, false, 40, 1e9},
      {"the gap between E and T", 5, true, -1e9, -5},
      {"silence after T", 14, true, -1e9, -5},
      {"a dash in silence after T", 14, false, -1e9, -15},
      {"after the last tick heard", 300, true, 0, 0},
  };
  for (const auto& c : cases) {
    const int q = After(c.units);
    const double llr = (c.dot ? slots_.Dot() : slots_.Dash())[static_cast<std::size_t>(q)];
    EXPECT_GE(llr, c.low) << c.where;
    EXPECT_LE(llr, c.high) << c.where;
  }
  // The noise of a tick (two components of 1) and the keyed level of a unit (60 ticks of 1).
  EXPECT_NEAR(slots_.Noise(), 2, 0.3);
  EXPECT_NEAR(slots_.UnitTicks(), kDot, 0.5);
  const std::size_t end = static_cast<std::size_t>(header_.units);
  EXPECT_NEAR(slots_.Level()[end], kDot, 0.2 * kDot);
  EXPECT_NEAR(slots_.FrameLevel(), 1, 0.1);
  EXPECT_NEAR(slots_.UnitSnr()[end], kDot / 2, 0.25 * kDot / 2);
  // Nothing heard where no tick is: no slot.
  double ticks = 0;
  EXPECT_FALSE(slots_.Slot(300 + header_.units, 1, ticks).has_value());
  ASSERT_TRUE(slots_.Slot(0, 1, ticks).has_value());
  EXPECT_EQ(ticks, kDot);
}

TEST_F(KeyedFrame, ASlotAgainstThePhaseAroundReadsSilent) {
  const int e = After(3), t = After(7);
  const double tAlone = slots_.Dash()[static_cast<std::size_t>(t)];
  // Neighbours' sum as strong as a dot's, in the phase E's dot shows.
  double ticks = 0;
  const std::complex<double> dot = *slots_.Slot(header_.units + 3, 1, ticks);
  const std::complex<double> keyed = kDot * dot / std::abs(dot);
  const auto withReference = [&](std::complex<double> r, double end) {
    FrameSlots s = slots_;
    s.SetLevels(
        s.Level(), {}, After(0), [r](double, double) { return r; }, end);
    return s;
  };
  const FrameSlots inPhase = withReference(keyed, header_.units + 6);
  const FrameSlots against = withReference(-keyed, header_.units + 6);
  // A keyed slot in the phase around stays keyed; against it, it reads as no keying at all.
  EXPECT_GT(inPhase.Dot()[static_cast<std::size_t>(e)], 15);
  EXPECT_LT(against.Dot()[static_cast<std::size_t>(e)], -15);
  // Past the end of what the phase was found on, each slot is weighed on its own.
  EXPECT_DOUBLE_EQ(inPhase.Dash()[static_cast<std::size_t>(t)], tAlone);
  // No reference: the same values again.
  FrameSlots again = slots_;
  again.SetLevels(again.Level(), {}, After(0));
  EXPECT_EQ(again.Dot(), slots_.Dot());
  EXPECT_EQ(again.Dash(), slots_.Dash());
}

}  // namespace
}  // namespace kirav::audio
