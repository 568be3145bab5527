// The audio decoder's verdict rules on measured values whose answer is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <limits>
#include <string_view>
#include <vector>

#include "decoding/audio/FrameVerdict.h"

namespace kirav::audio {
namespace {

using Sum = std::complex<double>;

// A stretch of 40 ticks, noise of power 1 per tick: an element at amplitude 2 per tick sums to
// 80, 160 times the noise's energy over the stretch.
constexpr double kTicks = 40, kNoise = 1, kStrong = 2;

TEST(FrameVerdict, FindsKeyingInASilenceOnlyWhenAWholeElementIsThere) {
  // A whole element, whatever its phase.
  EXPECT_TRUE(StretchHoldsKeying(Sum(0, -80), kTicks, kStrong, kNoise));
  EXPECT_TRUE(StretchHoldsKeying(std::polar(70.0, 2.0), kTicks, kStrong, kNoise));
  // A neighbour's element reaching a quarter of the way in, or a little noise.
  EXPECT_FALSE(StretchHoldsKeying(Sum(36, 0), kTicks, kStrong, kNoise));
  EXPECT_FALSE(StretchHoldsKeying(Sum(6, 0), kTicks, kStrong, kNoise));
  // Keying as strong as the level, but the level is under the noise: no telling.
  EXPECT_FALSE(StretchHoldsKeying(Sum(12, 0), kTicks, 0.3, kNoise));
  // Nothing heard yet.
  EXPECT_FALSE(StretchHoldsKeying(Sum(80, 0), 0, kStrong, kNoise));
}

TEST(FrameVerdict, HearsAFrameGoOnAfterItsLastCharacterAtLowLevels) {
  // Half a unit of a dot at 0 dB: keyed at the level, but 9.5 times the noise's energy, under
  // what a stretch among a frame's hundreds needs. One of the looks a letter gap on holds it.
  constexpr double kWeak = 0.49;
  const Sum dot(0, -kWeak * kTicks);
  EXPECT_FALSE(StretchHoldsKeying(dot, kTicks, kWeak, kNoise));
  EXPECT_TRUE(FrameGoesOn({Sum(3, 1), dot, Sum(-2, 0)}, kTicks, kWeak, kNoise));
  EXPECT_TRUE(FrameGoesOn({std::polar(70.0, 1.0)}, kTicks, kStrong, kNoise));
  // A word space after the frame: noise, or a sliver of the last element's weight.
  EXPECT_FALSE(FrameGoesOn({Sum(3, 1), Sum(-4, 2), Sum(0, 5)}, kTicks, kWeak, kNoise));
  EXPECT_FALSE(FrameGoesOn({Sum(36, 0)}, kTicks, kStrong, kNoise));
  // A level under the noise tells nothing; nothing looked at, or nothing heard yet.
  EXPECT_FALSE(FrameGoesOn({Sum(12, 0)}, kTicks, 0.3, kNoise));
  EXPECT_FALSE(FrameGoesOn({}, kTicks, kWeak, kNoise));
  EXPECT_FALSE(FrameGoesOn({dot}, 0, kWeak, kNoise));
}

TEST(FrameVerdict, DoubtsACharacterCloseOnItsValueAndItsPlaceAtOnce) {
  struct Case {
    double margin, place;
    bool doubted;
  };
  for (const Case& c : std::vector<Case>{
           {10.9, 0.2, true},    // a 5 read as an F at -3 dB, nearly split another way
           {14.0, 1.5, true},    // both under their bars for closeness
           {14.0, 5.0, false},   // a place that another count nearly took, not within a nat or two
           {10.9, 60.0, false},  // a close value, its place sure
           {45.0, 0.2, false},   // a sure value on a place nearly taken by another count
           {25.0, 1.0, false},
           {15.0, std::numeric_limits<double>::infinity(), false},  // no other count ends there
       })
    EXPECT_EQ(CloseOnBothCounts(c.margin, c.place), c.doubted) << c.margin << " " << c.place;
}

TEST(FrameVerdict, FindsAnElementMissingOnlyWhereTheLevelWouldShowIt) {
  // Silence, or a dash cut down to a third, where a strong element should be.
  EXPECT_TRUE(StretchLacksKeying(Sum(0, 0), kTicks, kStrong, kNoise));
  EXPECT_TRUE(StretchLacksKeying(Sum(0, 27), kTicks, kStrong, kNoise));
  // The element there, or most of it.
  EXPECT_FALSE(StretchLacksKeying(Sum(-80, 0), kTicks, kStrong, kNoise));
  EXPECT_FALSE(StretchLacksKeying(Sum(50, 0), kTicks, kStrong, kNoise));
  // A level at the noise's: silence is no likelier than the element.
  EXPECT_FALSE(StretchLacksKeying(Sum(0, 0), kTicks, 0.3, kNoise));
}

TEST(FrameVerdict, LeavesOutAFrameWhoseModeOrMostCharactersCannotBeRead) {
  struct Case {
    const char* what;
    FrameFit fit;
    bool weak;
  };
  const Case cases[] = {
      {"every character sure", {46, 0, 0, 0, false, false}, false},
      {"a few unsure, some in a fade", {46, 6, 10, 1, false, true}, false},
      {"the mode unsure", {46, 1, 0, 0, true, false}, true},
      {"a header before a pause: most characters in silence", {46, 8, 30, 0, false, true}, true},
      {"most characters unsure", {38, 20, 0, 0, false, false}, true},
      {"another keyer's timing", {46, 3, 0, 3, false, true}, true},
      // Fields: characters, unsure, faded, misfits, mode unsure, lost timing, marked, the
      // header's units and those of them too weak to read. Another satellite's beacon far
      // under ours, matched at the bar: its header mostly not heard, every character marked
      // (by their places and the timing lost, not as unsure or faded).
      {"every character marked after a header not heard",
       {38, 13, 6, 1, false, true, 38, 136, 114},
       true},
      {"all but a few marked after a header not heard",
       {38, 10, 4, 0, false, false, 35, 119, 100},
       true},
      // Ours through a step or spin fading: a header heard, its characters marked.
      {"every character marked after a header heard",
       {46, 2, 10, 1, false, true, 46, 119, 0},
       false},
      {"a header partly in a null, most characters marked",
       {38, 4, 12, 0, false, false, 30, 119, 25},
       false},
      {"a header not heard, most characters read", {38, 2, 4, 0, false, false, 10, 119, 80}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameIsWeak(c.fit), c.weak) << c.what;
}

TEST(FrameVerdict, TrustsNoPlaceAfterFadingTheLevelDoesNotFollow) {
  // Per character: n in or next to a null, m an element missing, b both, . neither.
  auto fits = [](std::string_view marks) {
    std::vector<CharacterFit> characters;
    for (char c : marks) characters.push_back({c == 'n' || c == 'b', c == 'm' || c == 'b'});
    return characters;
  };
  const struct {
    const char* what;
    std::string_view characters;
    std::size_t first;  // the first place in doubt
  } cases[] = {
      {"clean", "..........", 10},
      {"nulls the level follows (a spinning antenna's)", "..nn....n.", 10},
      {"an element missing in a null", "..b.......", 10},
      {"an element missing where the level says keying is heard", ".....m....", 5},
      {"and a null before it", "..n..m....", 2},
      {"and an element missing in a null before it", ".b...m....", 1},
      {"the last character", ".........m", 9},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstPlaceInDoubt(fits(c.characters)), c.first) << c.what;
}

TEST(FrameVerdict, MarksTheCharactersTheKeyingLeavesInDoubt) {
  // A frame "24 56" after a header "HDR", each character sure unless a row says otherwise.
  auto frame = [] {
    std::vector<CharacterEvidence> characters;
    for (const char c : std::string_view("2456")) {
      CharacterEvidence& e = characters.emplace_back();
      e.character = c;
      e.wordGap = c == '5';
      e.margin = 100;
      e.placeMargin = std::numeric_limits<double>::infinity();
    }
    return characters;
  };
  using Change = void (*)(std::vector<CharacterEvidence>&);
  const struct {
    const char* what;
    Change change;
    std::string_view doubt;  // under "HDR24 56"; empty when nothing is marked
    std::size_t unsure, faded, misfits;
    bool modeUnsure, lostTiming;
  } cases[] = {
      {"every character sure", [](auto&) {}, "", 0, 0, 0, false, false},
      {"decided under the bar", [](auto& c) { c[2].margin = 9; }, "      ? ", 1, 0, 0, false,
       false},
      {"the mode's digit under the bar", [](auto& c) { c[1].margin = 9; }, "    ?   ", 1, 0, 0,
       true, false},
      {"close on its value and its place at once",
       [](auto& c) {
         c[2].margin = 12;
         c[2].placeMargin = 1;
       },
       "      ? ", 0, 0, 0, false, false},
      {"a close value, its place sure", [](auto& c) { c[2].margin = 12; }, "", 0, 0, 0, false,
       false},
      {"another count fits better up to its end", [](auto& c) { c[2].placeMargin = -1; },
       "      ? ", 0, 0, 0, false, false},
      // The level follows a null: the characters after it stand by their own keying.
      {"in a null",
       [](auto& c) {
         c[2].faded = true;
         c[2].nearNull = true;
       },
       "      ? ", 0, 1, 0, false, false},
      {"the mode's digit faded",
       [](auto& c) {
         c[1].faded = true;
         c[1].nearNull = true;
       },
       "    ?   ", 0, 1, 0, true, false},
      // Fading the level does not follow: no place after it is trusted either.
      {"an element missing", [](auto& c) { c[1].elementMissing = true; }, "    ? ??", 1, 0, 0,
       false, false},
      {"across a step, not decided by far",
       [](auto& c) {
         c[2].acrossStep = true;
         c[2].margin = 20;
       },
       "      ? ", 0, 0, 0, false, false},
      {"across a step, decided by far", [](auto& c) { c[2].acrossStep = true; }, "", 0, 0, 0, false,
       false},
      {"keying in its gaps: the timing lost", [](auto& c) { c[3].keyedGap = true; }, "   ?? ??", 1,
       0, 1, false, true},
      {"unsure where the tone jumped: the timing lost",
       [](auto& c) {
         c[2].offTone = true;
         c[2].margin = 9;
       },
       "   ?? ??", 1, 0, 0, false, true},
      {"sure where the tone jumped", [](auto& c) { c[2].offTone = true; }, "", 0, 0, 0, false,
       false},
  };
  for (const auto& c : cases) {
    std::vector<CharacterEvidence> characters = frame();
    c.change(characters);
    const FrameJudgement j = JudgeFrame("HDR", characters, 20, 3);
    EXPECT_EQ(j.text, "HDR24 56") << c.what;
    EXPECT_EQ(j.doubt, c.doubt) << c.what;
    EXPECT_EQ(j.fit.characters, 4u) << c.what;
    EXPECT_EQ(j.fit.unsure, c.unsure) << c.what;
    EXPECT_EQ(j.fit.faded, c.faded) << c.what;
    EXPECT_EQ(j.fit.misfits, c.misfits) << c.what;
    EXPECT_EQ(j.fit.modeUnsure, c.modeUnsure) << c.what;
    EXPECT_EQ(j.fit.lostTiming, c.lostTiming) << c.what;
    EXPECT_EQ(j.fit.marked,
              static_cast<std::size_t>(std::count(c.doubt.begin(), c.doubt.end(), '?')))
        << c.what;
    EXPECT_EQ(j.fit.headerUnits, 20u) << c.what;
    EXPECT_EQ(j.fit.headerFaded, 3u) << c.what;
  }
}

TEST(FrameVerdict, KnowsWhereTheToneJumpedAndNotWhereItDrifted) {
  ToneJumps jumps;
  jumps.Retuned(100, 0, 800);        // the first tone found
  jumps.Retuned(5000, 800, 801.5);   // drift
  jumps.Retuned(20000, 801.5, 950);  // a step
  jumps.Retuned(30000, 950, 700);    // and back
  EXPECT_FALSE(jumps.Near(0, 15000, 1000));
  EXPECT_TRUE(jumps.Near(15000, 19500, 1000));
  EXPECT_TRUE(jumps.Near(20500, 22000, 1000));
  EXPECT_FALSE(jumps.Near(21500, 28000, 1000));
  EXPECT_TRUE(jumps.Near(29500, 29600, 1000));
  jumps.Forget(25000);
  EXPECT_FALSE(jumps.Near(15000, 22000, 1000));
  EXPECT_TRUE(jumps.Near(29500, 29600, 1000));
}

}  // namespace
}  // namespace kirav::audio
