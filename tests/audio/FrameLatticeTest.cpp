// A frame's characters decided on the lattice from its soft values: a cleanly keyed frame
// read exactly and surely, a character keyed between two read with little margin.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <string_view>

#include "KeyedTicks.h"
#include "decoding/BeaconFormat.h"
#include "decoding/audio/FrameLattice.h"
#include "decoding/audio/FrameSlots.h"
#include "decoding/audio/HeaderSearch.h"
#include "decoding/audio/MorseCode.h"

namespace kirav::audio {
namespace {

constexpr std::string_view kFrame = "QZ7KTRKIRAV 08 7961A37E A7 EBEF69F958 55EA";
constexpr double kDot = 60;  // ticks, 20 WPM

struct Decision {
  std::string text;  // the header, then the path's characters, a blank before a word space
  std::vector<double> margins;
};

// The frame keyed with the dot after `fillDot` keyed as well at `fill` of the keying's
// amplitude, over noise of 1 per component (a dot 15 dB over the noise of its sum), decided
// as mode 8.
Decision Decide(std::size_t fillDot, double fill) {
  test::Keying k;
  k.dotTicks = kDot;
  k.noise = 1;
  const TickHistory keyed = test::KeyedTicks(kFrame, k, 36);
  TickHistory ticks;
  for (std::int64_t n = 0; n < keyed.Available(); ++n) {
    const auto dot = static_cast<double>(fillDot);
    const bool filled = n >= static_cast<std::int64_t>(dot * kDot) &&
                        n < static_cast<std::int64_t>((dot + 1) * kDot);
    ticks.Add(std::complex<double>(keyed.Tick(n)) + (filled ? std::polar(fill, 0.7) : 0.0), 0);
  }
  const HeaderTemplate header = MakeHeaderTemplate(3);
  const int headerQuarters = static_cast<int>(std::lround(4 * header.units));
  FrameSlots slots;
  slots.Prepare(ticks, 0, kDot, header, {}, false, 0);
  FrameLattice lattice;
  lattice.SetGaps(3);
  const FrameDecode d = lattice.DecodeMode('8', slots, headerQuarters, false);
  Decision decision{std::string(kBeaconHeader), lattice.Margins(d, slots)};
  for (const LatticeNode* n : FrameLattice::BestPath(d)) {
    if (n->wordGap) decision.text += ' ';
    decision.text += n->character;
  }
  return decision;
}

TEST(FrameLattice, ReadsAKeyedFrameAndTellsHowSureEachCharacterIs) {
  // The first 5 of the last field: keying the silence between its first two dots makes it a
  // B's dash (both nine units long).
  const std::size_t five = kFrame.rfind("55EA");
  const std::size_t fiveGap = test::StartDot(kFrame, five) + 1;
  std::size_t place = 0;  // among the characters after the header
  for (std::size_t i = kBeaconHeader.size(); i < five; ++i) place += kFrame[i] != ' ' ? 1 : 0;
  std::string asB(kFrame);
  asB[five] = 'B';
  const struct {
    const char* what;
    double fill;
    std::string text;
    bool doubtful;  // the 5's place decided by little, and either read there
  } cases[] = {
      {"clean", 0, std::string(kFrame), false},
      {"the 5's first gap keyed at half the amplitude", 0.5, std::string(kFrame), true},
      {"the 5's first gap keyed fully: a B", 1, asB, false},
  };
  // A character decided by less than this many nats is in doubt (the decoder's line).
  constexpr double kSure = 10;
  for (const auto& c : cases) {
    const Decision d = Decide(c.fill > 0 ? fiveGap : 0, c.fill);
    if (c.doubtful)
      EXPECT_TRUE(d.text == c.text || d.text == asB) << c.what << ": " << d.text;
    else
      EXPECT_EQ(d.text, c.text) << c.what;
    ASSERT_EQ(d.margins.size(), 26u) << c.what;
    for (std::size_t i = 0; i < d.margins.size(); ++i) {
      if (i == place && c.doubtful)
        EXPECT_LT(d.margins[i], kSure) << c.what;
      else
        EXPECT_GT(d.margins[i], 2 * kSure) << c.what << ", character " << i;
    }
  }
}

}  // namespace
}  // namespace kirav::audio
