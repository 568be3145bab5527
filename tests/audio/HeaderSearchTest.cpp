// The header search on baseband ticks of keyed text: where and at what speed it finds the
// header, and the keying it must not take for one.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KeyedTicks.h"
#include "decoding/audio/HeaderSearch.h"
#include "decoding/audio/MorseCode.h"
#include "decoding/audio/TickHistory.h"

namespace kirav::audio {
namespace {

constexpr double kDotTicks = 60;  // 20 WPM
// Silence keyed before the header: two word spaces (four dots each with the letter gap).
constexpr std::string_view kLead = "  ";
constexpr double kLeadDots = 8;

// The levels the decoder would measure: the keyed tone's amplitude, and twice the 20 %
// quantile of the noise's envelope energy (exponential, of mean 2 sigma^2 per tick).
HeaderLevels LevelsOf(double amplitude, double sigma, bool levelKnown = true) {
  return {4 * -std::log(0.8) * sigma * sigma, amplitude, levelKnown};
}

std::optional<HeaderMatch> Search(const TickHistory& ticks, const HeaderLevels& levels,
                                  const HeaderSpeeds& speeds) {
  std::int64_t next = 0;
  // Far enough from the end that a header anywhere before is wholly heard.
  const std::int64_t to = ticks.Available() - 10000;
  return SearchHeader(ticks, levels, speeds, 0, to, next);
}

TEST(HeaderSearch, FindsTheHeaderAtItsStartSpeedAndLetterGap) {
  struct Case {
    int letterGap;
    double sigma;       // of the noise, per component of a tick
    double unitOffset;  // of the dot length searched about from the keyed one
  };
  const Case cases[] = {
      {3, 0.7, 1.02},  // about as loud as the noise in a tick, the speed read a little long
      {5, 0.7, 0.97},  // a keyer that stretches the letter gaps
      {3, 0.2, 1.0},   // clear
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "letter gap " << c.letterGap << ", noise " << c.sigma);
    test::Keying k;
    k.dotTicks = kDotTicks;
    k.noise = c.sigma;
    k.letterGap = c.letterGap;
    const TickHistory ticks = test::KeyedTicks(std::string(kLead) + "QZ7KTRKIRAV 02 1A2B", k, 24);
    const auto match = Search(ticks, LevelsOf(1, c.sigma), {kDotTicks * c.unitOffset, 0, 0});
    ASSERT_TRUE(match.has_value());
    EXPECT_NEAR(static_cast<double>(match->start), kLeadDots * kDotTicks, kDotTicks / 10);
    EXPECT_NEAR(match->unit / kDotTicks, 1, 0.01);
    ASSERT_NE(match->header, nullptr);
    EXPECT_EQ(match->header->letterGap, c.letterGap);
  }
}

TEST(HeaderSearch, KeyingThatIsNoHeaderIsNotTaken) {
  struct Case {
    const char* what;
    std::string_view text;
    double amplitude, sigma;
    bool levelKnown;
    bool found;
  };
  const Case cases[] = {
      // Opens as the header does, then a pause: the gaps are clean, the last letters silent.
      {"call sign then a pause", "QZ7KTR", 1, 0.3, true, false},
      {"call sign then a pause, in more noise", "QZ7KTR", 1, 1.1, true, false},
      // A tenth of the measured level in amplitude (20 dB down): stray keying, not the beacon.
      {"far weaker than the level", "QZ7KTRKIRAV 02", 0.1, 0.02, true, false},
      // The same keying with no level measured yet is a header.
      {"weak, no level known", "QZ7KTRKIRAV 02", 0.1, 0.02, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Keying k;
    k.dotTicks = kDotTicks;
    k.amplitude = c.amplitude;
    k.noise = c.sigma;
    const TickHistory ticks = test::KeyedTicks(std::string(kLead) + std::string(c.text), k, 24);
    const auto match = Search(ticks, LevelsOf(1, c.sigma, c.levelKnown), {kDotTicks, 0, 0});
    EXPECT_EQ(match.has_value(), c.found);
  }
}

TEST(HeaderSearch, FindsAHeaderWithAFewLettersInANullButNotOneThatEndsInSilence) {
  // Where each of the header's letters starts, in dots after the lead (letter gaps of 3).
  constexpr std::string_view kHeaderText = "QZ7KTRKIRAV";
  std::vector<double> letterStart{kLeadDots};
  for (char c : kHeaderText)
    letterStart.push_back(letterStart.back() + PatternUnits(MorsePattern(c)) + 3);
  struct Case {
    const char* what;
    std::size_t first, last;  // letters in a null of 20 dB
    bool found;
  };
  const Case cases[] = {
      {"the header's first letters", 0, 1, true},
      {"four letters in its middle", 3, 6, true},
      {"five letters", 3, 7, false},
      {"its last letter", 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Keying k;
    k.dotTicks = kDotTicks;
    k.noise = 0.3;
    k.nullFrom = letterStart[c.first];
    k.nullTo = letterStart[c.last + 1];
    k.nullGain = 0.1;
    const TickHistory ticks = test::KeyedTicks(std::string(kLead) + "QZ7KTRKIRAV 02", k, 24);
    const auto match = Search(ticks, LevelsOf(1, 0.3), {kDotTicks, 0, 0});
    ASSERT_EQ(match.has_value(), c.found);
    if (match) {
      EXPECT_NEAR(static_cast<double>(match->start), kLeadDots * kDotTicks, kDotTicks / 10);
    }
  }
}

TEST(HeaderSearch, TheBestMatchWithinAHeadersLengthWins) {
  // A weak header, then a word space or so later a strong one: the weak one starts less than a
  // header's length before the strong one at the slowest speed searched (the last frame's).
  const double headerDots = HeaderWithLetterGap(3).units;
  // Its lead of silence: spaces of four dots each, the first a word space or more after the
  // weak one's end.
  const double strongDots = 4 * std::ceil((kLeadDots + headerDots + 7) / 4);
  test::Keying weakKeying;
  weakKeying.dotTicks = kDotTicks;
  weakKeying.amplitude = 0.5;
  const TickHistory weak = test::KeyedTicks(std::string(kLead) + "QZ7KTRKIRAV", weakKeying, 24);
  test::Keying strongKeying;
  strongKeying.dotTicks = kDotTicks;
  strongKeying.noise = 0.3;
  const std::string spaces(static_cast<std::size_t>(strongDots / 4), ' ');
  const TickHistory strong = test::KeyedTicks(spaces + "QZ7KTRKIRAV 02", strongKeying, 24);
  TickHistory both;
  for (std::int64_t n = 0; n < strong.Available(); ++n)
    both.Add(std::complex<double>(weak.Tick(n)) + std::complex<double>(strong.Tick(n)), 0);

  const HeaderSpeeds speeds{kDotTicks, 1.1 * kDotTicks, 0};
  ASSERT_LT(strongDots - kLeadDots, headerDots * 1.1);
  // Alone, the weak header is a match.
  const auto alone = Search(weak, LevelsOf(1, 0.3), speeds);
  ASSERT_TRUE(alone.has_value());
  EXPECT_NEAR(static_cast<double>(alone->start), kLeadDots * kDotTicks, kDotTicks / 10);
  // Before the strong one, it loses.
  const auto match = Search(both, LevelsOf(1, 0.3), speeds);
  ASSERT_TRUE(match.has_value());
  EXPECT_NEAR(static_cast<double>(match->start), strongDots * kDotTicks, kDotTicks / 10);
  EXPECT_NEAR(match->unit / kDotTicks, 1, 0.01);
}

TEST(HeaderSearch, ARefinedMatchIsItselfAMatch) {
  // The header, then another station holding its key down for 3 s from `gapDots` after the
  // header's last element (its tone apart from the beacon's, so its phase turns against it).
  // Near a much stronger one, a place a little off the header (a shorter dot, a longer letter
  // gap) takes in more of it and so more contrast, but holds its keying in the header's gaps:
  // no header. The refinement may only move the match to a place that is one.
  const double headerDots = HeaderWithLetterGap(3).units;
  struct Case {
    const char* what;
    double amplitude;  // the other station's, the beacon's being 1
    double gapDots;
    double sigma;
    bool exact;  // the header's own place, dot length and letter gap found
  };
  const Case cases[] = {
      {"10 dB stronger, a dot after", 3, 1, 0.5, true},
      {"14 dB stronger, a dot after", 5, 1, 0.2, false},
      {"14 dB stronger, a dot after, in more noise", 5, 1, 0.5, false},
      {"14 dB stronger, from the middle of the last dash", 5, -0.5, 0.2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Keying k;
    k.dotTicks = kDotTicks;
    k.noise = c.sigma;
    const TickHistory header = test::KeyedTicks(std::string(kLead) + "QZ7KTRKIRAV", k, 24);
    const double from = (kLeadDots + headerDots + c.gapDots) * kDotTicks, to = from + 3000;
    TickHistory ticks;
    for (std::int64_t n = 0; n < header.Available(); ++n) {
      const auto at = static_cast<double>(n);
      const std::complex<double> other =
          at >= from && at < to ? std::polar(c.amplitude, 0.002 * at) : 0.0;
      ticks.Add(std::complex<double>(header.Tick(n)) + other, 0);
    }
    const HeaderLevels levels = LevelsOf(1, c.sigma);
    const auto match = Search(ticks, levels, {kDotTicks, 0, 0});
    ASSERT_TRUE(match.has_value());
    EXPECT_GE(MatchAt(ticks, levels, match->start, match->unit, *match->header).quality,
              kHeaderQuality);
    // Over the header all the same, if not at its exact dot length.
    EXPECT_NEAR(static_cast<double>(match->start), kLeadDots * kDotTicks, kDotTicks / 2);
    if (c.exact) {
      EXPECT_NEAR(static_cast<double>(match->start), kLeadDots * kDotTicks, kDotTicks / 10);
      EXPECT_NEAR(match->unit / kDotTicks, 1, 0.01);
      EXPECT_EQ(match->header->letterGap, 3);
    }
  }
}

// The quick test the search runs before each full match: it may let a place through that is
// no header, but must never rule out one the full match takes; on keying that is no header and
// on noise it rules out most places.
TEST(HeaderSearch, TheQuickTestRulesOutNoPlaceTheMatchTakes) {
  struct Case {
    const char* what;
    std::string_view text;
    int letterGap;
    double sigma;
    bool header;  // the full match takes some place
  };
  const Case cases[] = {
      {"header, clear", "QZ7KTRKIRAV 02 1A2B", 3, 0.2, true},
      {"header in noise", "QZ7KTRKIRAV 02 1A2B", 3, 0.7, true},
      {"header, long letter gaps", "QZ7KTRKIRAV 02 1A2B", 5, 0.5, true},
      {"another station", "CQ CQ DE QB8XR QB8XR K CQ CQ", 3, 0.3, false},
      {"noise alone", "", 3, 0.7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Keying k;
    k.dotTicks = kDotTicks;
    k.noise = c.sigma;
    k.letterGap = c.letterGap;
    const TickHistory ticks = test::KeyedTicks(std::string(kLead) + std::string(c.text), k, 16);
    const HeaderLevels levels = LevelsOf(1, c.sigma);
    int taken = 0, tried = 0, ruledOut = 0;
    for (std::int64_t n = 0; n + 4000 < ticks.Available(); n += 5) {
      for (double f = 0.94; f <= 1.06; f += 0.02) {
        for (double gap : kLetterGaps) {
          const HeaderTemplate& header = HeaderWithLetterGap(gap);
          const bool may = MayMatch(ticks, levels, n, kDotTicks * f, header);
          // Laid once at its dot length, the template gives the same answer at every start.
          ASSERT_EQ(MayMatch(ticks, levels, n, LayHeader(header, kDotTicks * f)), may)
              << "start " << n << ", unit " << f << ", gap " << gap;
          const bool matched =
              MatchAt(ticks, levels, n, kDotTicks * f, header).quality >= kHeaderQuality;
          ASSERT_TRUE(may || !matched) << "start " << n << ", unit " << f << ", gap " << gap;
          taken += matched ? 1 : 0;
          ruledOut += may ? 0 : 1;
          ++tried;
        }
      }
    }
    EXPECT_EQ(taken > 0, c.header);
    if (!c.header) {
      EXPECT_GT(ruledOut, tried * 9 / 10);
    }
  }
}

// The bound over a box of starts and dot lengths: it may let a box through where no place
// passes, but never rules out one holding a place the quick test lets through. Where keying
// stands clear of the noise (a header, another station) it rules out most boxes of a
// refinement's size; in noise alone the gaps it keeps are too few to tell.
TEST(HeaderSearch, TheBoxBoundRulesOutNoBoxWithAPlaceTheQuickTestTakes) {
  struct Case {
    const char* what;
    std::string_view text;
    int letterGap;
    double sigma;
    bool mostRuledOut;
  };
  const Case cases[] = {
      {"header, clear", "QZ7KTRKIRAV 02 1A2B", 3, 0.2, true},
      {"header in noise", "QZ7KTRKIRAV 02 1A2B", 3, 0.7, true},
      {"header, long letter gaps", "QZ7KTRKIRAV 02 1A2B", 5, 0.5, true},
      {"another station", "CQ CQ DE QB8XR QB8XR K CQ CQ", 3, 0.3, true},
      {"noise alone", "", 3, 0.7, false},
  };
  // Boxes of 8 starts by 1 % of dot lengths (eleven steps of the refinement's).
  constexpr std::int64_t kBoxStarts = 8;
  constexpr int kBoxUnits = 11;
  constexpr double kUnitStep = 0.001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Keying k;
    k.dotTicks = kDotTicks;
    k.noise = c.sigma;
    k.letterGap = c.letterGap;
    const TickHistory ticks = test::KeyedTicks(std::string(kLead) + std::string(c.text), k, 16);
    const HeaderLevels levels = LevelsOf(1, c.sigma);
    int boxes = 0, ruledOut = 0, passed = 0;
    for (std::int64_t n = 0; n + 4000 < ticks.Available(); n += 3 * kBoxStarts) {
      for (double f = 0.97; f <= 1.03; f += 0.02) {
        for (double gap : {3.0, 4.0, 5.0}) {
          const HeaderTemplate& header = HeaderWithLetterGap(gap);
          const double least = kDotTicks * f, most = kDotTicks * (f + (kBoxUnits - 1) * kUnitStep);
          const bool may =
              MayMatchWithin(ticks, levels, n, n + kBoxStarts - 1, least, most, header);
          bool any = false;
          for (std::int64_t m = n; m < n + kBoxStarts; ++m)
            for (int i = 0; i < kBoxUnits; ++i)
              any = any || MayMatch(ticks, levels, m, kDotTicks * (f + i * kUnitStep), header);
          ASSERT_TRUE(may || !any) << "start " << n << ", unit " << f << ", gap " << gap;
          passed += any ? 1 : 0;
          ruledOut += may ? 0 : 1;
          ++boxes;
        }
      }
    }
    EXPECT_GT(passed, 0);
    if (c.mostRuledOut) {
      EXPECT_GT(ruledOut, boxes * 9 / 10);
    }
  }
}

}  // namespace
}  // namespace kirav::audio
