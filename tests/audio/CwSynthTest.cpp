// The test synthesizer itself: the corpus and the decoder's tests judge the decoder against
// what the synthesizer says it keyed, so its timing, fading and tones must be what it says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "CwSynth.h"

namespace kirav::test {
namespace {

// Where the noise-free tone is keyed down, in seconds, from its samples: runs where the
// amplitude stays above half the key-down amplitude (the 5 ms edges make every run 5 ms late).
std::vector<LineSpan> KeyDownRuns(const std::vector<float>& samples, double rate, float level) {
  std::vector<LineSpan> runs;
  std::size_t quiet = 0;
  bool down = false;
  // The tone crosses zero; a run ends only after a whole cycle below the level.
  const auto cycle = static_cast<std::size_t>(rate / 300);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const bool loud = std::abs(samples[i]) > level;
    if (loud && !down) runs.push_back({static_cast<double>(i) / rate, 0});
    if (loud) quiet = 0, down = true, runs.back().end = static_cast<double>(i + 1) / rate;
    if (!loud && down && ++quiet > cycle) down = false;
  }
  return runs;
}

TEST(CwSynth, KeysItsGapsAndPausesWhereItsSpansSayAndTheAudioAgrees) {
  struct Case {
    const char* name;
    double letter, word, dash, weight, jitter, pause;
  };
  const Case cases[] = {
      {"standard", 3, 7, 3, 0, 0, 0},          {"unixcw word gaps", 3, 10, 3, 0, 0, 0},
      {"long letter gaps", 5, 14, 3, 0, 0, 0}, {"heavy keyer", 3, 5, 3.5, 0.3, 0, 0},
      {"jittery hand", 4, 9, 3, 0, 0.15, 0},   {"pause before a line", 3, 7, 3, 0, 0, 3.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CwSignal s;
    s.text = "TE I\nA";
    s.wpm = 20;
    s.noise = false;
    s.letterGapDots = c.letter;
    s.wordGapDots = c.word;
    s.dashDots = c.dash;
    s.weightDots = c.weight;
    s.jitterDots = c.jitter;
    s.pauseSeconds = c.pause;
    const double dot = 1.2 / s.wpm;
    const std::vector<LineSpan> chars = CharacterSpans(s);
    ASSERT_EQ(chars.size(), 4U);
    // Without jitter the gaps are exact; with it, within a few standard deviations.
    const double slack = c.jitter > 0 ? 4 * c.jitter * dot * 2 : 1e-9;
    EXPECT_NEAR(chars[0].end - chars[0].start, (c.dash + c.weight) * dot, slack);
    EXPECT_NEAR(chars[1].start - chars[0].end, (c.letter - c.weight) * dot, slack);
    EXPECT_NEAR(chars[2].start - chars[1].end, (c.word - c.weight) * dot, slack);
    EXPECT_NEAR(chars[3].start - chars[2].end, (20 - c.weight) * dot + c.pause, slack);
    const std::vector<LineSpan> lines = LineSpans(s);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1].start, chars[3].start);
    // The audio has the elements where the spans put them: T, E, I's two dots, A's two.
    const std::vector<LineSpan> runs =
        KeyDownRuns(SynthesizeCw(s), s.sampleRate, static_cast<float>(s.amplitude / 2));
    ASSERT_EQ(runs.size(), 6U);
    const double edge = 0.006;  // the 5 ms ramp and a sample or two
    EXPECT_NEAR(runs[0].start, chars[0].start, edge);
    EXPECT_NEAR(runs[1].start, chars[1].start, edge);
    EXPECT_NEAR(runs[3].end, chars[2].end, edge);
    EXPECT_NEAR(runs[4].start, chars[3].start, edge);
    EXPECT_NEAR(runs[5].end, chars[3].end, edge);
  }
}

// The strongest frequency of the samples between two times, by zero crossings.
double ToneAt(const std::vector<float>& samples, double rate, double from, double to) {
  int crossings = 0;
  const auto a = static_cast<std::size_t>(from * rate), b = static_cast<std::size_t>(to * rate);
  for (std::size_t i = a + 1; i < b; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  return crossings / 2.0 / (to - from);
}

TEST(CwSynth, DriftsAndStepsItsTone) {
  CwSignal s;
  s.text = "TTTTT";  // five dashes of 12 s each, about a minute
  s.wpm = 5;
  s.dashDots = 50;
  s.noise = false;
  s.toneHz = 700;
  s.toneDriftHzPerSecond = 2;
  s.toneSteps = {{20, 250}, {40, -300}};
  const std::vector<float> samples = SynthesizeCw(s);
  // Inside the first dash (2.0 to 14.0 s) and later ones.
  EXPECT_NEAR(ToneAt(samples, s.sampleRate, 3, 4), 700 + 2 * 3.5, 2);
  EXPECT_NEAR(ToneAt(samples, s.sampleRate, 28, 29), 700 + 2 * 28.5 + 250, 2);
  EXPECT_NEAR(ToneAt(samples, s.sampleRate, 55, 56), 700 + 2 * 55.5 - 50, 2);
}

// An IQ recording of a pass made at a fixed frequency: what a station hears at 145.9 and
// 435 MHz from a satellite 400 to 600 km up. The Doppler shift is zero when the satellite is
// nearest, falls fastest then (about 200 Hz/s at 435 MHz straight under a 400 km orbit, less on
// a low pass) and never exceeds the carrier times the orbital speed over the speed of light.
TEST(CwSynth, ShiftsAnIqPassByItsDopplerCurve) {
  struct Case {
    double mhz, km, elevation, lowestRate, highestRate;
  };
  const Case cases[] = {
      {435, 400, 90, 190, 210},
      {435, 500, 90, 145, 165},
      {145.9, 500, 90, 48, 56},
      {435, 500, 20, 40, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mhz);
    const CwSignal::DopplerPass pass{c.mhz * 1e6, c.km, c.elevation, 100};
    EXPECT_NEAR(DopplerShiftHz(pass, 100), 0, 1e-6);
    const double rate = DopplerShiftHz(pass, 99.5) - DopplerShiftHz(pass, 100.5);
    EXPECT_GT(rate, c.lowestRate);
    EXPECT_LT(rate, c.highestRate);
    // Approaching: the tone is high; receding: low, by as much.
    EXPECT_GT(DopplerShiftHz(pass, 0), 0);
    EXPECT_NEAR(DopplerShiftHz(pass, 0), -DopplerShiftHz(pass, 200), 1e-6);
    const double orbitalKmPerS = std::sqrt(398600.4418 / (6378.137 + c.km));
    for (double t = -600; t <= 800; t += 50)
      EXPECT_LT(std::abs(DopplerShiftHz(pass, t)), c.mhz * 1e6 * orbitalKmPerS / 299792.458);
  }

  // A complex tone below the centre: its power at minus the tone, nothing at its image.
  CwSignal iq;
  iq.text = "T";
  iq.wpm = 5;
  iq.dashDots = 20;
  iq.noise = false;
  iq.complexBaseband = true;
  iq.toneHz = -1500;
  const std::vector<float> pairs = SynthesizeCw(iq);
  ASSERT_EQ(pairs.size() % 2, 0u);
  const auto at = [&](double hz) {
    std::complex<double> sum = 0;
    const auto first = static_cast<std::size_t>(3 * iq.sampleRate);
    const auto count = static_cast<std::size_t>(iq.sampleRate);
    for (std::size_t i = first; i < first + count; ++i)
      sum += std::complex<double>(pairs[2 * i], pairs[2 * i + 1]) *
             std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) / iq.sampleRate);
    return std::abs(sum) / static_cast<double>(count);
  };
  EXPECT_NEAR(at(-1500), iq.amplitude, 0.01);
  EXPECT_LT(at(1500), 0.001);
}

TEST(CwSynth, FadesIntoSpinNullsAndRayleighFadesKeepTheirMeanPower) {
  CwSignal spin;
  spin.spinNullDepthDb = 20;
  spin.spinPeriodSeconds = 4;
  spin.spinFirstNullSeconds = 3;
  EXPECT_NEAR(FadeGain(spin, 3), 0.1, 1e-9);
  EXPECT_NEAR(FadeGain(spin, 7), 0.1, 1e-9);
  EXPECT_NEAR(FadeGain(spin, 5), 1, 1e-9);
  EXPECT_GT(FadeGain(spin, 4), 0.6);  // a null, not a long fade

  // A carrier for five minutes through Rayleigh fading of 0.5 Hz: mean power about that of
  // the carrier, and deep fades now and then (a tenth of the time 10 dB down).
  CwSignal rayleigh;
  rayleigh.text = "T";
  rayleigh.wpm = 5;
  rayleigh.dashDots = 1250;
  rayleigh.noise = false;
  rayleigh.sampleRate = 2000;
  rayleigh.toneHz = 400;
  rayleigh.rayleighDopplerHz = 0.5;
  const std::vector<float> samples = SynthesizeCw(rayleigh);
  // Power per 50 ms block.
  const auto block = static_cast<std::size_t>(0.05 * rayleigh.sampleRate);
  const auto first = static_cast<std::size_t>(3 * rayleigh.sampleRate);
  const auto last = static_cast<std::size_t>(290 * rayleigh.sampleRate);
  const double carrier = rayleigh.amplitude * rayleigh.amplitude / 2;
  double sum = 0;
  int blocks = 0, deep = 0;
  for (std::size_t i = first; i + block < last; i += block, ++blocks) {
    double power = 0;
    for (std::size_t j = i; j < i + block; ++j) power += samples[j] * samples[j];
    power /= static_cast<double>(block) * carrier;
    sum += power;
    deep += power < 0.1;
  }
  EXPECT_NEAR(sum / blocks, 1, 0.3);
  EXPECT_GT(deep, blocks / 30);
  EXPECT_LT(deep, blocks / 5);
}

// Per blank of a frame, how many characters stand before it.
std::vector<std::size_t> BlankPlaces(const std::string& frame) {
  std::vector<std::size_t> places;
  for (std::size_t c = 0; c < frame.size(); ++c)
    if (frame[c] == ' ') places.push_back(c - places.size());
  return places;
}

TEST(CwSynth, PutsFrameBlanksOnlyBetweenFields) {
  for (char mode : {'2', '4', '8'}) {
    SCOPED_TRACE(mode);
    std::mt19937 grouped(7), none(7), every(7);
    const std::string frame = RandomFrame(mode, grouped);
    EXPECT_EQ(RandomFrame(mode, none, FrameBlanks::kNone), Squeezed(frame));
    const std::string apart = RandomFrame(mode, every, FrameBlanks::kEveryField);
    EXPECT_EQ(Squeezed(apart), Squeezed(frame));
    // Header, mode, time, status, then two-digit counters and four-digit values, or mode 8's
    // long field.
    const std::string head = "QZ7KTRKIRAV 0" + std::string(1, mode) + " ";
    EXPECT_EQ(apart.substr(0, head.size()), head);
    const std::vector<std::size_t> boundaries = BlankPlaces(apart);
    EXPECT_EQ(boundaries.size(), mode == '2' ? 14U : mode == '4' ? 12U : 5U);
    // Random subsets of those boundaries: each boundary now with a blank, now without.
    std::mt19937 random(11);
    std::vector<int> used(boundaries.size(), 0);
    std::size_t fewest = boundaries.size();
    constexpr int kFrames = 200;
    for (int i = 0; i < kFrames; ++i) {
      const std::string some = RandomFrame(mode, random, FrameBlanks::kRandomFields);
      EXPECT_EQ(Squeezed(some).size(), Squeezed(frame).size());
      const std::vector<std::size_t> places = BlankPlaces(some);
      fewest = std::min(fewest, places.size());
      for (std::size_t place : places) {
        const auto at = std::find(boundaries.begin(), boundaries.end(), place);
        ASSERT_NE(at, boundaries.end()) << some;
        ++used[static_cast<std::size_t>(at - boundaries.begin())];
      }
    }
    for (int n : used) EXPECT_TRUE(n > 0 && n < kFrames);
    if (mode == '8') {
      EXPECT_EQ(fewest, 0U);
    }
  }
}

}  // namespace
}  // namespace kirav::test
