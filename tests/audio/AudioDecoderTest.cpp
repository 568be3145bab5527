// The audio decoder against synthesized signals whose keying is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string_view>

#include "CwSynth.h"
#include "decoding/audio/BeaconAudioDecoder.h"

namespace kirav::audio {
namespace {

using test::CwSignal;

std::vector<DecodedLine> Decode(const std::vector<float>& samples, double rate,
                                DecoderOptions options = {}, std::size_t chunk = 4096) {
  std::vector<DecodedLine> lines;
  BeaconAudioDecoder decoder(rate, options,
                             [&](const DecodedLine& line) { lines.push_back(line); });
  for (std::size_t i = 0; i < samples.size(); i += chunk)
    decoder.Push(samples.data() + i, std::min(chunk, samples.size() - i));
  decoder.Finish();
  return lines;
}

std::vector<DecodedLine> Frames(const std::vector<DecodedLine>& lines) {
  std::vector<DecodedLine> frames;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(frames),
               [](const DecodedLine& l) { return l.frame; });
  return frames;
}

// Three frames, one of each mode (in the order given), with chatter before and between them.
struct Pass {
  std::vector<std::string> frames;
  std::string text;
};

Pass MakePass(std::uint32_t seed, std::string_view modes = "248") {
  std::mt19937 random(seed);
  Pass pass;
  pass.text = "VVV DE QB8XR\n";
  for (char mode : modes) {
    pass.frames.push_back(test::RandomFrame(mode, random));
    pass.text += pass.frames.back() + "\nVVV\n";
  }
  return pass;
}

// A frame line's mask has the line's length, blanks and '?' only; a wrong character of the
// frame is marked.
void ExpectWrongCharactersMarked(const DecodedLine& line, const std::string& keyed) {
  if (!line.doubt.empty()) {
    ASSERT_EQ(line.doubt.size(), line.text.size());
    EXPECT_EQ(line.doubt.find_first_not_of(" ?"), std::string::npos);
  }
  const std::string got = test::Squeezed(line.text), want = test::Squeezed(keyed);
  if (got.size() != want.size()) {
    // A frame of another length is another mode: its mode digit must be marked.
    ASSERT_FALSE(line.doubt.empty()) << line.text;
    return;
  }
  std::size_t at = 0;
  for (std::size_t column = 0; column < line.text.size(); ++column) {
    if (line.text[column] == ' ') continue;
    if (got[at] != want[at]) {
      EXPECT_TRUE(!line.doubt.empty() && line.doubt[column] == '?')
          << "unmarked " << got[at] << " for " << want[at] << " in\n"
          << line.text << "\n"
          << line.doubt;
    }
    ++at;
  }
}

// The keyed frame of a pass that a frame line agrees with most, character by character.
const std::string& NearestKeyedFrame(const DecodedLine& line, const Pass& pass) {
  std::size_t best = 0, agree = 0;
  const std::string got = test::Squeezed(line.text);
  for (std::size_t i = 0; i < pass.frames.size(); ++i) {
    const std::string want = test::Squeezed(pass.frames[i]);
    std::size_t same = 0;
    for (std::size_t k = 0; k < std::min(got.size(), want.size()); ++k) same += got[k] == want[k];
    if (same > agree) {
      agree = same;
      best = i;
    }
  }
  return pass.frames[best];
}

struct Case {
  const char* name;
  double toneHz, wpm, snrDb, fadeDb, toneDriftHz, speedDrift;
};

class SynthesizedPass : public ::testing::TestWithParam<Case> {};

TEST_P(SynthesizedPass, RecoversEveryFrameExactlyOnLinesOfTheirOwn) {
  const Case& c = GetParam();
  const Pass pass = MakePass(static_cast<std::uint32_t>(c.toneHz + c.wpm));
  CwSignal signal;
  signal.text = pass.text;
  signal.toneHz = c.toneHz;
  signal.wpm = c.wpm;
  signal.snrDb = c.snrDb;
  signal.fadeDepthDb = c.fadeDb;
  signal.toneDriftHz = c.toneDriftHz;
  signal.speedDrift = c.speedDrift;
  const std::vector<DecodedLine> lines = Decode(test::SynthesizeCw(signal), signal.sampleRate);
  const std::vector<DecodedLine> frames = Frames(lines);
  ASSERT_EQ(frames.size(), pass.frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].text, pass.frames[i]);
    EXPECT_EQ(frames[i].doubt, "");
  }
  // The chatter between the frames stands on lines of its own.
  if (c.snrDb >= 12) {
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const DecodedLine& l) { return l.text == "VVV"; }),
              2);
  }
}

INSTANTIATE_TEST_SUITE_P(ToneSpeedLevelFading, SynthesizedPass,
                         ::testing::Values(Case{"Low_tone_slow", 350, 12, 20, 0, 0, 0},
                                           Case{"Mid_tone", 800, 20, 12, 0, 0, 0},
                                           Case{"High_tone_fast", 2800, 38, 15, 0, 0, 0},
                                           Case{"Weak_6dB", 1200, 22, 6, 0, 0, 0},
                                           Case{"Slow_fading", 650, 18, 12, 10, 0, 0},
                                           Case{"Tone_and_speed_drift", 900, 25, 12, 0, 25, 0.005},
                                           Case{"Faster_tone_drift", 900, 20, 9, 0, 60, 0}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

TEST(AudioDecoder, MarksWhatItGetsWrongAtLowSignalLevels) {
  struct Weak {
    std::uint32_t seed;
    const char* modes;
    double wpm, snrDb, fadeDb;
  };
  // Deep in a fade, short characters fit the noise and shift the groups heard after it.
  for (const Weak& c :
       {Weak{1, "248", 20, -2, 0}, Weak{2, "248", 20, -2, 0}, Weak{2, "428", 18, -3, 10}}) {
    SCOPED_TRACE(::testing::Message() << "seed " << c.seed << ", modes " << c.modes);
    const Pass pass = MakePass(c.seed, c.modes);
    CwSignal signal;
    signal.text = pass.text;
    signal.wpm = c.wpm;
    signal.snrDb = c.snrDb;
    signal.fadeDepthDb = c.fadeDb;
    signal.fadePeriodSeconds = 25;
    signal.seed = c.seed;
    for (const DecodedLine& frame : Frames(Decode(test::SynthesizeCw(signal), signal.sampleRate))) {
      const auto keyed =
          std::find_if(pass.frames.begin(), pass.frames.end(), [&](const std::string& k) {
            return test::Squeezed(k).substr(0, 21) == test::Squeezed(frame.text).substr(0, 21);
          });
      if (keyed != pass.frames.end()) ExpectWrongCharactersMarked(frame, *keyed);
    }
  }
}

TEST(AudioDecoder, ReadsAFrameExactlyWhateverItsSpacingAndTheChatterBeforeIt) {
  using enum test::FrameBlanks;
  struct Spacing {
    const char* name;
    char mode;
    test::FrameBlanks blanks;
    double letterGap, wordGap;  // dots
    const char* before;         // keyed before the frame
    double wpm;
  };
  // A beacon may key a word space between any two fields or none, with letter gaps of 3 to 5
  // dots and word gaps of 5 to 14; chatter with the call sign (which opens as the header
  // does) and pauses of any length may come right before a frame.
  const Spacing cases[] = {
      {"groups", '2', kGrouped, 3, 7, "VVV DE QB8XR\n", 20},
      {"fields apart", '2', kEveryField, 3, 7, "VVV DE QB8XR\n", 22},
      {"compact", '2', kNone, 3, 7, "VVV DE QB8XR\n", 18},
      {"ten-dot word gaps", '4', kEveryField, 3, 10, "VVV DE QB8XR\n", 25},
      {"five-dot letter gaps", '8', kGrouped, 5, 10, "VVV DE QB8XR\n", 20},
      {"four-dot letter gaps, long word gaps", '4', kEveryField, 4, 14, "VVV DE QB8XR\n", 28},
      {"short word gaps", '2', kEveryField, 3, 5, "VVV DE QB8XR\n", 15},
      {"call sign right before", '2', kGrouped, 3, 7, "VVV DE QZ7KTR ", 20},
      {"call sign on a line before", '8', kEveryField, 3, 7, "CQ CQ DE QZ7KTR QZ7KTR\n", 24},
      {"chatter then a pause", '4', kGrouped, 3, 7, "VVV DE QZ7KTR K\n\n\n\n", 20},
  };
  for (const Spacing& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(static_cast<std::uint32_t>(c.letterGap * 100 + c.wordGap + c.wpm));
    const std::string keyed = test::RandomFrame(c.mode, random, c.blanks);
    CwSignal signal;
    signal.text = std::string(c.before) + keyed + "\nVVV";
    signal.wpm = c.wpm;
    signal.letterGapDots = c.letterGap;
    signal.wordGapDots = c.wordGap;
    signal.snrDb = 15;
    const std::vector<DecodedLine> frames =
        Frames(Decode(test::SynthesizeCw(signal), signal.sampleRate));
    EXPECT_EQ(frames.size(), 1u);
    if (frames.empty()) continue;
    EXPECT_EQ(test::Squeezed(frames[0].text), test::Squeezed(keyed)) << keyed;
    EXPECT_EQ(frames[0].doubt, "") << frames[0].text;
  }
}

TEST(AudioDecoder, LeavesNoWrongCharacterUnmarkedWhenTheKeyersGapsAreLongerThanItSearches) {
  // A keyer for slow copy (letters at 20 WPM, spaced as at 15) leaves letter gaps of 5.6 dots:
  // the frame's timing drifts from the keying, and characters that fit well enough alone
  // (an E on a dash) are wrong. Read right, marked, or no frame at all.
  const std::string frames[] = {
      "QZ7KTRKIRAV 02 05001F40 A5 03 01 00 02 05 1F40 FF9C 0FA0 FFF6 61A8 0CE4",
      "QZ7KTRKIRAV0800012345A500000004000CE4"};
  CwSignal signal;
  signal.text = "VVV DE QZ7KTR " + frames[0] + "\nVVV DE QZ7KTR K\n\n\n\n" + frames[1] + " VVV";
  signal.letterGapDots = 5.6;
  signal.wordGapDots = 13.2;
  signal.snrDb = 20;
  for (const DecodedLine& frame : Frames(Decode(test::SynthesizeCw(signal), signal.sampleRate))) {
    const std::string got = test::Squeezed(frame.text);
    const auto keyed =
        std::find_if(std::begin(frames), std::end(frames),
                     [&](const std::string& k) { return test::Squeezed(k).size() == got.size(); });
    ASSERT_NE(keyed, std::end(frames)) << frame.text;
    ExpectWrongCharactersMarked(frame, *keyed);
  }
}

TEST(AudioDecoder, MarksWhatItReadsWhereTheToneSteps) {
  // A receiver retuned now and then on a slow drift (the tuning corpus's steps at +12 dB and
  // 30 WPM): the keying is mixed off its tone until the tone search follows, and characters
  // fitted to what is left there shift all those after them. The last frame was read with its
  // status wrong and unmarked.
  const std::vector<std::string> frames = {"QZ7KTRKIRAV 08 7961A37E A7 EBEF69F958 55EA",
                                           "QZ7KTRKIRAV 08 7961A49C 13 EC97D4766F 1C7C",
                                           "QZ7KTRKIRAV 08 7961A5BA 87 5549985447 B997"};
  CwSignal signal;
  signal.text = "VVV DE QB8XR\n";
  for (const std::string& frame : frames) signal.text += frame + "\nVVV DE QB8XR\n";
  signal.seed = 50159;
  signal.wpm = 30;
  signal.toneHz = 1300;
  signal.sampleRate = 22050;
  signal.snrDb = 12;
  signal.phase = CwSignal::Phase::Random;
  signal.toneDriftHzPerSecond = 0.8;
  signal.toneSteps = {{38.4, 120}, {75.5, -130}, {112.3, 200}, {166.7, -212}};
  // Each frame held against the keyed one it agrees with the most.
  for (const DecodedLine& frame : Frames(Decode(test::SynthesizeCw(signal), signal.sampleRate))) {
    const std::string got = test::Squeezed(frame.text);
    auto agreement = [&](const std::string& keyed) {
      const std::string want = test::Squeezed(keyed);
      std::size_t same = 0;
      for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) same += got[i] == want[i];
      return same;
    };
    ExpectWrongCharactersMarked(frame,
                                *std::max_element(frames.begin(), frames.end(),
                                                  [&](const std::string& a, const std::string& b) {
                                                    return agreement(a) < agreement(b);
                                                  }));
  }
}

TEST(AudioDecoder, HearsWeakFramesInAFadeWhateverTheKeyersPhase) {
  // At +3 dB a 10 dB fade leaves dots a few dB over the noise, where each element alone is
  // misread now and then (two of these three frames were). Weighed against the phase its
  // neighbours show, it is read right when the keyer keeps to a phase, running on or started
  // afresh at each element; a keyer that keeps to none is read as well as before.
  struct Keyer {
    CwSignal::Phase phase;
    std::uint32_t seed;
  };
  for (const Keyer& k : {Keyer{CwSignal::Phase::Continuous, 2},
                         Keyer{CwSignal::Phase::Restarted, 2}, Keyer{CwSignal::Phase::Random, 1}}) {
    SCOPED_TRACE(::testing::Message() << "keyer phase " << static_cast<int>(k.phase));
    const Pass pass = MakePass(k.seed, "428");
    CwSignal signal;
    signal.text = pass.text;
    signal.snrDb = 3;
    signal.fadeDepthDb = 10;
    signal.fadePeriodSeconds = 25;
    signal.seed = k.seed;
    signal.phase = k.phase;
    const std::vector<DecodedLine> frames =
        Frames(Decode(test::SynthesizeCw(signal), signal.sampleRate));
    ASSERT_EQ(frames.size(), pass.frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].text, pass.frames[i]);
  }
}

TEST(AudioDecoder, ReadsFramesThroughSpinNullsMarkingOnlyWhatTheNullsTook) {
  // A spinning satellite's antenna takes the tone into a null every few seconds, here the
  // first one on the first frame's header. Nulls of 10 dB leave the keying readable: every
  // frame exact. Nulls of 20 dB cost the characters keyed in them, marked when misread, and
  // no more: the header is found and the characters heard well are read and shown as good.
  for (const double depthDb : {10.0, 20.0}) {
    SCOPED_TRACE(::testing::Message() << "nulls of " << depthDb << " dB");
    const Pass pass = MakePass(3);
    CwSignal signal;
    signal.text = pass.text;
    signal.snrDb = 12;
    signal.spinNullDepthDb = depthDb;
    signal.spinPeriodSeconds = 10;
    // The keyed characters: the chatter line's ten, then the first frame's header.
    const std::vector<test::LineSpan> characters = test::CharacterSpans(signal);
    signal.spinFirstNullSeconds = characters[10 + 2].start;
    const std::vector<DecodedLine> frames =
        Frames(Decode(test::SynthesizeCw(signal), signal.sampleRate));
    ASSERT_EQ(frames.size(), pass.frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (depthDb < 20) {
        EXPECT_EQ(frames[i].text, pass.frames[i]);
        EXPECT_EQ(frames[i].doubt, "");
        continue;
      }
      ExpectWrongCharactersMarked(frames[i], pass.frames[i]);
      // A few characters marked about each null (a second or so of keying), not the frame.
      const auto marked = std::count(frames[i].doubt.begin(), frames[i].doubt.end(), '?');
      EXPECT_LT(4 * marked, static_cast<long>(test::Squeezed(pass.frames[i]).size()))
          << frames[i].text << "\n"
          << frames[i].doubt;
    }
  }
}

TEST(AudioDecoder, MarksWhatItReadsAfterKeyingTooWeakToCountTheCharacters) {
  // Two passes of the tuning corpus (seed 0), synthesized here as the corpus made them, where
  // a character after a fade came out wrong and unmarked: the lattice counted the characters
  // in the fade otherwise than keyed, and the keying before the character fitted another count
  // better. Every character read wrong is marked.
  const std::string chatter = "VVV DE QB8XR\n";
  struct Fading {
    const char* name;
    std::vector<std::string> frames;
    std::uint32_t seed;
    double wpm, toneHz, rate, snrDb;
    double spinDepthDb, spinPeriod, spinFirstNull, rayleighHz;
    std::size_t faulty;  // the frame that came out wrong and unmarked
  };
  const Fading passes[] = {
      {"spin20 +12 dB 30 WPM",
       {"QZ7KTRKIRAV 02 15C60A59 D3 325E7A3D39 3412 03C1 09BB 016F 4C76 C363",
        "QZ7KTRKIRAV 04 15C60AE3 2B AD522AB9AA FE18 8C17 26EC AB7E",
        "QZ7KTRKIRAV 04 15C60B6D 58 089B9BB46E EF6E FD2A C3AB 1DD1"},
       12391,
       30,
       620,
       11025,
       12,
       20,
       5.1,
       3.6,
       0,
       1},
      {"rayleigh +3 dB 15 WPM",
       {"QZ7KTRKIRAV 04 32328769 7B 8F271AC1F1 7585 81BC 9659 6526",
        "QZ7KTRKIRAV 02 323287DC E3 4AEFFF92D6 B6B2 B037 7035 A53D 9FF2 6BA4",
        "QZ7KTRKIRAV 04 3232884F F7 DE3F06C538 0BA1 B95B 782F 7478"},
       93543,
       15,
       860,
       12000,
       3,
       0,
       11,
       5,
       0.5,
       2},
  };
  for (const Fading& f : passes) {
    SCOPED_TRACE(f.name);
    CwSignal signal;
    signal.text = chatter;
    for (const std::string& frame : f.frames) signal.text += frame + "\n" + chatter;
    signal.seed = f.seed;
    signal.wpm = f.wpm;
    signal.toneHz = f.toneHz;
    signal.sampleRate = f.rate;
    signal.snrDb = f.snrDb;
    signal.phase = CwSignal::Phase::Random;
    signal.spinNullDepthDb = f.spinDepthDb;
    signal.spinPeriodSeconds = f.spinPeriod;
    signal.spinFirstNullSeconds = f.spinFirstNull;
    signal.rayleighDopplerHz = f.rayleighHz;
    bool faultyGiven = false;
    for (const DecodedLine& frame : Frames(Decode(test::SynthesizeCw(signal), f.rate))) {
      const auto keyed = std::find_if(f.frames.begin(), f.frames.end(), [&](const std::string& k) {
        // The header, the mode and most of the time (its last digits may be misread).
        return k.substr(0, 21) == frame.text.substr(0, 21);
      });
      if (keyed == f.frames.end()) continue;
      ExpectWrongCharactersMarked(frame, *keyed);
      faultyGiven = faultyGiven || keyed == f.frames.begin() + static_cast<long>(f.faulty);
    }
    EXPECT_TRUE(faultyGiven);
  }
}

TEST(AudioDecoder, MarksWhatItReadsWhereRayleighFadingSlipsTheFramesCharacters) {
  // Rayleigh fading takes the tone down for a few tenths of a second every second or so:
  // shorter than the keyed level's window, so the level does not follow it, and the lattice
  // may fit a character too many or too few there, however surely. Every character it reads
  // wrong is marked, those that stand a place away from where they were keyed as well.
  // Passes whose frames slipped so (a count slip, characters read a place away, an ending
  // read early), with every such character shown as good before.
  for (const std::uint32_t seed : {2u, 8u, 10u, 11u, 14u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const Pass pass = MakePass(seed);
    CwSignal signal;
    signal.text = pass.text;
    signal.snrDb = 6;
    signal.rayleighDopplerHz = 0.5;
    signal.seed = seed;
    for (const DecodedLine& frame : Frames(Decode(test::SynthesizeCw(signal), signal.sampleRate))) {
      const std::string& keyed = NearestKeyedFrame(frame, pass);
      SCOPED_TRACE(keyed);
      ExpectWrongCharactersMarked(frame, keyed);
    }
  }
}

TEST(AudioDecoder, MarksACharacterReadOnTheSlopeIntoASpinNull) {
  // On the slope into a 20 dB null the keying sinks below the level the slots are weighed by,
  // and a character read there (an A over a 1's first dash and dot, an E over a 2's first dot)
  // has its gaps held against the keying its own elements show: keying in them marks it.
  for (const std::uint32_t seed : {14u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const Pass pass = MakePass(seed);
    CwSignal signal;
    signal.text = pass.text;
    signal.snrDb = 12;
    signal.wpm = 30;
    signal.spinNullDepthDb = 20;
    signal.spinPeriodSeconds = 4;
    signal.spinFirstNullSeconds = 4;
    signal.seed = seed;
    for (const DecodedLine& frame : Frames(Decode(test::SynthesizeCw(signal), signal.sampleRate))) {
      const std::string& keyed = NearestKeyedFrame(frame, pass);
      SCOPED_TRACE(keyed);
      ExpectWrongCharactersMarked(frame, keyed);
    }
  }
}

TEST(AudioDecoder, GivesTheSameFramesForAnyBlockSizeRateAndKnownToneOrSpeed) {
  const Pass pass = MakePass(7);
  for (double rate : {8000.0, 44100.0, 192000.0}) {
    CwSignal signal;
    signal.text = pass.text;
    signal.sampleRate = rate;
    signal.snrDb = 15;
    const std::vector<float> samples = test::SynthesizeCw(signal);
    for (auto [chunk, options] : {std::pair<std::size_t, DecoderOptions>{1 << 20, {}},
                                  {37, {}},
                                  {4096, DecoderOptions{800.0, 20.0}}}) {
      const std::vector<DecodedLine> frames = Frames(Decode(samples, rate, options, chunk));
      ASSERT_EQ(frames.size(), 3u) << rate << " Hz, blocks of " << chunk;
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(frames[i].text, pass.frames[i]);
    }
  }
}

TEST(AudioDecoder, FindsNoFrameInSilenceNoiseOrAnUnkeyedTone) {
  const std::vector<float> silence(8000 * 60, 0.0f);
  EXPECT_TRUE(Decode(silence, 8000).empty());

  CwSignal noise;
  noise.leadSeconds = 90;
  noise.snrDb = 0;
  EXPECT_TRUE(Frames(Decode(test::SynthesizeCw(noise), 8000)).empty());

  std::vector<float> tone(8000 * 60);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.3f * static_cast<float>(std::sin(0.5 * static_cast<double>(i)));
  EXPECT_TRUE(Frames(Decode(tone, 8000)).empty());

  // Chatter with the call sign, which opens as the header does, then pauses.
  CwSignal chatter;
  chatter.text = "CQ CQ DE QZ7KTR QZ7KTR K\nDE QZ7KTR QZ7KTR KIRAV K\nQZ7KTR\n";
  chatter.pauseSeconds = 3;
  chatter.snrDb = 20;
  EXPECT_TRUE(Frames(Decode(test::SynthesizeCw(chatter), 8000)).empty());

  // Call signs, then a pause: the header's first letters, and silence where the frame would
  // follow.
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    CwSignal callSigns;
    callSigns.text = "VVV VVV DE QZ7KTR QZ7KTR QZ7KTR CQ DE QZ7KTR K\n";
    callSigns.pauseSeconds = 4;
    callSigns.toneHz = 700;
    callSigns.wpm = 15;
    callSigns.snrDb = 12;
    callSigns.seed = seed;
    EXPECT_TRUE(Frames(Decode(test::SynthesizeCw(callSigns), 8000)).empty()) << "seed " << seed;
  }

  // Not numbers at all: treated as silence.
  std::vector<float> junk(8000 * 5, std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(Decode(junk, 8000).empty());
}

TEST(AudioDecoder, CopesWithClippingAndDcOffset) {
  const Pass pass = MakePass(3);
  CwSignal signal;
  signal.text = pass.text;
  signal.snrDb = 12;
  std::vector<float> samples = test::SynthesizeCw(signal);
  for (float& s : samples) s = std::clamp(s * 8.0f + 0.4f, -1.0f, 1.0f);
  const std::vector<DecodedLine> frames = Frames(Decode(samples, 8000));
  ASSERT_EQ(frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(frames[i].text, pass.frames[i]);
}

TEST(AudioDecoder, DecodesTheStrongerOfTwoBeaconsOrTheOneTheOperatorTries) {
  const Pass strong = MakePass(11), weak = MakePass(12);
  CwSignal a;
  a.text = strong.text;
  a.toneHz = 700;
  a.snrDb = 15;
  CwSignal b;
  b.text = weak.text;
  b.toneHz = 1300;
  b.wpm = 24;
  b.amplitude = a.amplitude / 4;
  b.noise = false;
  b.leadSeconds = 7;
  std::vector<float> samples = test::SynthesizeCw(a);
  test::MixInto(samples, test::SynthesizeCw(b));
  const std::vector<DecodedLine> frames = Frames(Decode(samples, 8000));
  ASSERT_EQ(frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(frames[i].text, strong.frames[i]);

  // The operator tries the other one, listening or from a recording: its frames, and the tone
  // search leaves it there.
  for (const bool live : {true, false}) {
    SCOPED_TRACE(live);
    std::vector<DecodedLine> lines;
    DecoderOptions options;
    options.live = live;
    BeaconAudioDecoder decoder(8000, options, [&](const DecodedLine& l) { lines.push_back(l); });
    constexpr std::size_t kBlock = 800;
    for (std::size_t i = 0; i < samples.size(); i += kBlock) {
      if (i == 5 * kBlock) decoder.TryTone(1300);
      decoder.Push(samples.data() + i, std::min(kBlock, samples.size() - i));
    }
    decoder.Finish();
    EXPECT_NEAR(decoder.ToneHz(), 1300, 5);
    const std::vector<DecodedLine> tried = Frames(lines);
    ASSERT_EQ(tried.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(tried[i].text, weak.frames[i]);
  }
}

TEST(AudioDecoder, WritesADoubtLineUnderAFrameWithUnsureCharacters) {
  EXPECT_EQ(LineText({"QZ7KTRKIRAV 08 0001", "", true, 0}), "QZ7KTRKIRAV 08 0001\n");
  EXPECT_EQ(
      LinesText({{"VVV", "", false, 0}, {"QZ7KTRKIRAV 08 0001", "                ? ", true, 0}}),
      "VVV\nQZ7KTRKIRAV 08 0001\n                ? \n");
}

}  // namespace
}  // namespace kirav::audio
