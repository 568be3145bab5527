// The keyer's timing measured on a frame's header and on its decided path, from ticks keyed
// with known timings.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/BeaconFormat.h"
#include "decoding/audio/FrameTiming.h"

namespace kirav::audio {
namespace {

constexpr std::string_view kFrame = "046608A6A690CBBFDF8376";
constexpr double kUnit = 60;          // ticks per dot: 20 WPM
constexpr std::int64_t kStart = 500;  // the header's first tick

// The header and a frame keyed by `timing` from kStart at 20 dB over the noise per tick, the
// header's letter `fadedLetter` (if any) at a fifth of the others' amplitude.
TickHistory Keyed(const KeyerTiming& timing, double letterGap, int fadedLetter = -1) {
  const std::string text = std::string(kBeaconHeader) + std::string(kFrame);
  const std::vector<KeyedSpan> spans = KeyedSpans(text, letterGap, timing);
  std::vector<double> amplitude(static_cast<std::size_t>(
      kStart + static_cast<std::int64_t>(spans.back().end * kUnit) + 2000));
  for (const KeyedSpan& s : spans)
    for (auto n = kStart + std::lround(s.start * kUnit); n < kStart + std::lround(s.end * kUnit);
         ++n)
      amplitude[static_cast<std::size_t>(n)] = s.letter == fadedLetter ? 0.2 : 1.0;
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0, 0.07);
  TickHistory history;
  for (double a : amplitude)
    history.Add(std::polar(a, 0.7) + std::complex<double>(noise(random), noise(random)), 0);
  return history;
}

// Where the header search found a header keyed by `keyed`: its place, and the speed at which
// the book's timing keys it as long; the book's template.
FrameTiming Found(const KeyerTiming& keyed, double letterGap) {
  const double unit = kUnit * KeyedLength(kBeaconHeader, letterGap, keyed) /
                      KeyedLength(kBeaconHeader, letterGap, KeyerTiming{});
  return {kStart, unit, KeyerTiming{}, MakeHeaderTemplate(letterGap)};
}

TEST(FrameTiming, MeasuresTheKeyerOnTheHeaderUnlessItsTimingIsTheBooks) {
  const struct {
    const char* what;
    KeyerTiming keyed;
    int fadedLetter;
    KeyerTiming measured;  // within a tenth of a dot
  } cases[] = {
      {"the book's timing", {}, -1, {}},
      {"long dashes, heavy", {3.15, 0.25}, -1, {3.15, 0.25}},
      {"short dashes, light", {2.8, -0.2}, -1, {2.8, -0.2}},
      // A letter in a fade: its edges cross a middle not its own.
      {"long dashes, heavy, a letter faded", {3.15, 0.25}, 4, {}},
  };
  for (const auto& c : cases) {
    const HeaderTiming h = MeasureHeaderTiming(Keyed(c.keyed, 3, c.fadedLetter), Found(c.keyed, 3));
    EXPECT_NEAR(h.frame.timing.dash, c.measured.dash, 0.1) << c.what;
    EXPECT_NEAR(h.frame.timing.weight, c.measured.weight, 0.1) << c.what;
    EXPECT_EQ(h.frame.timing == KeyerTiming{}, c.measured == KeyerTiming{}) << c.what;
    EXPECT_NEAR(static_cast<double>(h.frame.start), kStart, 0.1 * kUnit) << c.what;
    // Measured, its speed is the keyer's, and the header ends where its last element was heard to,
    // less the weight.
    if (c.measured == c.keyed) {
      EXPECT_NEAR(h.frame.unit, kUnit, 0.01 * kUnit) << c.what;
      EXPECT_NEAR(h.frame.header.units * h.frame.unit,
                  KeyedLength(kBeaconHeader, 3, c.keyed) * kUnit, 0.2 * kUnit)
          << c.what;
    }
    EXPECT_EQ(h.heard.size(), TextElements(kBeaconHeader).size()) << c.what;
  }
}

TEST(FrameTiming, MeasuresTheKeyerAgainOnTheFramesPathWhenItMoved) {
  const KeyerTiming keyed{2.8, -0.2};
  const TickHistory history = Keyed(keyed, 3);
  const HeaderTiming header = MeasureHeaderTiming(history, Found(keyed, 3));
  // The path as decided: each element where the keyer started it, to a quarter dot.
  const std::vector<KeyedSpan> spans =
      KeyedSpans(std::string(kBeaconHeader) + std::string(kFrame), 3, keyed);
  std::vector<PathElement> path;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].letter < static_cast<int>(kBeaconHeader.size())) continue;
    const bool opens = spans[i].letter != spans[i - 1].letter;
    path.push_back({std::round(4 * spans[i].start) / 4, spans[i].dash, opens});
  }
  const double endUnits = std::ceil(4 * spans.back().end) / 4;

  FrameTiming off = header.frame;
  off.timing = {2.9, -0.1};
  const std::optional<FrameTiming> moved =
      MeasureTimingOnPath(history, off, header, path, endUnits);
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->timing.dash, keyed.dash, 0.1);
  EXPECT_NEAR(moved->timing.weight, keyed.weight, 0.1);
  EXPECT_NEAR(moved->unit, kUnit, 0.01 * kUnit);
  EXPECT_NEAR(static_cast<double>(moved->start), kStart, 0.1 * kUnit);
  // Measured again where it already stands: nothing moved.
  EXPECT_FALSE(MeasureTimingOnPath(history, *moved, header, path, endUnits));
  // A keyer taken for the book's is not measured again, nor a path with nothing on it.
  FrameTiming book = header.frame;
  book.timing = KeyerTiming{};
  EXPECT_FALSE(MeasureTimingOnPath(history, book, header, path, endUnits));
  EXPECT_FALSE(MeasureTimingOnPath(history, off, header, {}, endUnits));
}

}  // namespace
}  // namespace kirav::audio
