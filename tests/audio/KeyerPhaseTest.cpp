// The keyer's phase from the elements of a frame: the step per unit a keyer's phase keeps to,
// found when the elements keep to one, and the phase a slot among them must have.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "KeyedTicks.h"
#include "decoding/BeaconFormat.h"
#include "decoding/audio/FrameSlots.h"
#include "decoding/audio/HeaderSearch.h"
#include "decoding/audio/KeyerPhase.h"

namespace kirav::audio {
namespace {

constexpr double kDot = 60;  // ticks, 20 WPM

// The difference of two angles, folded into [-pi, pi].
double AngleBetween(double a, double b) { return std::remainder(a - b, 2 * std::numbers::pi); }

TEST(KeyerPhase, FindsTheStepAKeyersPhaseKeepsToAndThePhaseOfASlot) {
  test::Keying k;
  k.dotTicks = kDot;
  const TickHistory clean = test::KeyedTicks(std::string(kBeaconHeader) + " 08 7961A37E", k, 20);
  const struct {
    const char* keyer;
    double step;  // radians per unit at each element's start; NaN: a random phase each
    bool known;
  } cases[] = {
      {"oscillator running on through the gaps", 0, true},
      {"each element started afresh on a grid", 1.3, true},
      {"each element at a phase of its own", std::nan(""), false},
  };
  for (const auto& c : cases) {
    // The elements as keyed, and each turned by its start on the keyer's grid.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> anyPhase(-std::numbers::pi, std::numbers::pi);
    std::vector<KeyedElement> elements;
    TickHistory ticks;
    std::complex<double> turn = 1;
    for (std::int64_t n = 0; n < clean.Available(); ++n) {
      const std::complex<double> z(clean.Tick(n));
      const bool keyed = std::abs(z) > 0.5;
      if (keyed && (n == 0 || std::abs(clean.Tick(n - 1)) < 0.5)) {
        const double start = static_cast<double>(n) / kDot;
        elements.push_back({start, 0, start});
        turn = std::polar(1.0, std::isnan(c.step) ? anyPhase(random) : c.step * start);
      }
      if (keyed) elements.back().length += 1 / kDot;
      ticks.Add(z * turn, 0);
    }
    FrameSlots slots;
    slots.Prepare(ticks, 0, kDot, MakeHeaderTemplate(3), {}, false, 0);
    KeyerPhase phase;
    phase.Find(elements, slots);
    ASSERT_EQ(phase.Known(), c.known) << c.keyer;
    if (!c.known) continue;
    EXPECT_NEAR(AngleBetween(phase.Step(), c.step), 0, 1e-3) << c.keyer;
    EXPECT_NEAR(phase.End(), elements.back().start + elements.back().length, 1e-9);
    // Each element in the middle of the frame: the phase its neighbours show is its own.
    for (std::size_t i = 10; i + 10 < elements.size(); i += 7) {
      const KeyedElement& e = elements[i];
      double slotTicks = 0;
      const auto slot = slots.Slot(e.start, e.length, slotTicks);
      ASSERT_TRUE(slot.has_value());
      const std::complex<double> reference = phase.Reference(e.start, e.length);
      ASSERT_GT(std::abs(reference), 0) << c.keyer << ", element " << i;
      EXPECT_NEAR(AngleBetween(std::arg(reference), std::arg(*slot)), 0, 0.1)
          << c.keyer << ", element " << i;
    }
  }
}

}  // namespace
}  // namespace kirav::audio
