// Listening live: the listener against the recording path on the same samples, its buffer
// when the decoder falls behind, and inputs that carry no beacon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "CwSynth.h"
#include "decoding/audio/LiveListener.h"
#include "decoding/audio/SampleRing.h"

namespace kirav::audio {
namespace {

using test::CwSignal;

// Frames of modes 8, 4 and 2 with chatter before and between them.
CwSignal PassSignal(std::uint32_t seed, double rate, double wpm, double snrDb, double fadeDb = 0) {
  // One seed picks the three frame texts and is also handed to the signal, so a case built twice
  // with the same arguments gives the same samples to both decoding paths.
  std::mt19937 random(seed);
  CwSignal signal;
  signal.text = "VVV DE QB8XR\n";
  for (char mode : {'8', '4', '2'}) signal.text += test::RandomFrame(mode, random) + "\nVVV\n";
  signal.sampleRate = rate;
  signal.wpm = wpm;
  signal.snrDb = snrDb;
  signal.fadeDepthDb = fadeDb;
  signal.seed = seed;
  return signal;
}

// The recording path: the decoder with its defaults, in blocks of a tenth of a second.
std::vector<DecodedLine> RecordingFrames(const std::vector<float>& samples, double rate) {
  std::vector<DecodedLine> frames;
  // Only frame lines are kept here, so the list lines up one to one with the live lines once their
  // chatter is erased.
  BeaconAudioDecoder decoder(rate, {}, [&](const DecodedLine& line) {
    if (line.frame) frames.push_back(line);
  });
  // A tenth of a second in samples, for example 800 at 8 kHz or 4410 at 44.1 kHz; std::min
  // shortens the last block to what remains.
  const auto block = static_cast<std::size_t>(rate / 10);
  for (std::size_t i = 0; i < samples.size(); i += block)
    decoder.Push(samples.data() + i, std::min(block, samples.size() - i));
  // Called after every Push, so lines still held when the samples run out are delivered before the
  // list is returned.
  decoder.Finish();
  return frames;
}

// Feeds the samples in pieces of `chunk`, then stops the listener before taking its lines, so the
// lines are read only once all feeding has ended.
std::vector<DecodedLine> ListenedLines(LiveListener& listener, const std::vector<float>& samples,
                                       std::size_t chunk) {
  for (std::size_t i = 0; i < samples.size(); i += chunk) {
    // The last piece is what is left: 10 samples in chunks of 4 go in as 4, 4 and 2.
    const std::size_t n = std::min(chunk, samples.size() - i);
    // A buffer as long as the signal: nothing is dropped however the threads run.
    EXPECT_EQ(listener.Feed(samples.data() + i, n), n);
  }
  listener.Stop();
  return listener.TakeLines();
}

// `name` becomes the instance's test name, and `chunk` is the number of samples given to each Feed
// call.
struct LiveCase {
  const char* name;
  double rate, wpm, snrDb, fadeDb;
  std::size_t chunk;
};

class LiveAgainstRecording : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveAgainstRecording, RecoversTheFramesTheRecordingPathDoes) {
  const LiveCase& c = GetParam();
  const CwSignal signal = PassSignal(21, c.rate, c.wpm, c.snrDb, c.fadeDb);
  const std::vector<float> samples = test::SynthesizeCw(signal);
  const std::vector<DecodedLine> recorded = RecordingFrames(samples, c.rate);
  // The second argument is the buffer in seconds: the signal's length plus one second, so the
  // whole signal fits at once.
  LiveListener listener(c.rate, static_cast<double>(samples.size()) / c.rate + 1);
  std::vector<DecodedLine> live = ListenedLines(listener, samples, c.chunk);
  std::erase_if(live, [](const DecodedLine& line) { return !line.frame; });
  // Three frames, one each for modes 8, 4 and 2, checked before the loop so that indexing
  // `recorded` cannot run past its end.
  ASSERT_EQ(live.size(), 3u);
  ASSERT_EQ(live.size(), recorded.size());
  for (std::size_t i = 0; i < live.size(); ++i) {
    EXPECT_EQ(live[i].text, recorded[i].text);
    EXPECT_EQ(live[i].doubt, recorded[i].doubt) << live[i].text;
  }
  // `heard` counts every sample the listener took, so with nothing dropped it equals the number of
  // samples fed.
  EXPECT_EQ(listener.Reading().heard, samples.size());
  EXPECT_EQ(listener.Reading().dropped, 0u);
}

// The cases run from one sample per Feed to 30000 at once, more than a second at 22.05 kHz; gtest
// names allow only letters, digits and underscores, hence the names' form.
INSTANTIATE_TEST_SUITE_P(
    RatesSpeedsChunks, LiveAgainstRecording,
    ::testing::Values(LiveCase{"Rate_8k_chunks_of_1", 8000, 20, 15, 0, 1},
                      LiveCase{"Rate_48k_chunks_of_997", 48000, 25, 12, 0, 997},
                      LiveCase{"Rate_44k1_slow_weak", 44100, 14, 8, 0, 4411},
                      LiveCase{"Rate_22k05_fading", 22050, 22, 15, 10, 30000}),
    [](const ::testing::TestParamInfo<LiveCase>& param) { return std::string(param.param.name); });

TEST(LiveListener, ReadsToneSpeedAndSignalToNoiseAndDrawsTheToneInTheSpectrum) {
  CwSignal signal = PassSignal(5, 8000, 18, 12);
  signal.toneHz = 1000;
  const std::vector<float> samples = test::SynthesizeCw(signal);
  LiveListener listener(8000, 200);
  ListenedLines(listener, samples, 160);
  const LiveReading reading = listener.Reading();
  EXPECT_NEAR(reading.toneHz, 1000, 5);
  EXPECT_NEAR(reading.wpm, 18, 0.5);
  ASSERT_TRUE(reading.snrDb.has_value());
  EXPECT_NEAR(*reading.snrDb, 12, 2);
  EXPECT_GT(reading.levelDb, -40);
  // The signal the frames came from is the one signal heard, and it is keyed.
  EXPECT_NEAR(reading.frameToneHz, 1000, 5);
  ASSERT_EQ(reading.heardSignals.size(), 1u);
  EXPECT_NEAR(reading.heardSignals[0].hz, 1000, 8);
  EXPECT_FALSE(reading.heardSignals[0].steady);
  // The rows nobody took are the last ones; the tone stands out in the keyed ones.
  const std::vector<SpectrumRow> rows = listener.TakeSpectrumRows();
  ASSERT_FALSE(rows.empty());
  std::size_t toneColumnWins = 0;
  // The columns cover 0 Hz to kSpectrumTopHz evenly, so 1000 Hz falls in column 1000 / top ×
  // columns, truncated.
  const auto toneColumn = static_cast<std::size_t>(1000 / LiveListener::kSpectrumTopHz *
                                                   LiveListener::kSpectrumColumns);
  for (const SpectrumRow& row : rows) {
    ASSERT_EQ(row.size(), LiveListener::kSpectrumColumns);
    const auto peak =
        static_cast<std::size_t>(std::max_element(row.begin(), row.end()) - row.begin());
    // A row counts when its peak is within one column of the tone; `peak + 1 >= toneColumn` avoids
    // subtracting from an unsigned zero column.
    if (peak + 1 >= toneColumn && peak <= toneColumn + 1) ++toneColumnWins;
  }
  // Only a quarter is asked for, since rows taken in the keying's gaps need not peak at the tone.
  EXPECT_GT(toneColumnWins, rows.size() / 4);
  EXPECT_TRUE(listener.TakeSpectrumRows().empty());
}

TEST(LiveListener, ListensToTheSignalTheOperatorTries) {
  CwSignal strong = PassSignal(31, 8000, 20, 18);
  strong.toneHz = 700;
  // The weak signal carries no noise of its own and a third of the strong one's amplitude, about
  // 9.5 dB under it.
  CwSignal weak = PassSignal(32, 8000, 24, 0);
  weak.toneHz = 1300;
  weak.noise = false;
  weak.amplitude = strong.amplitude / 3;
  std::vector<float> samples = test::SynthesizeCw(strong);
  test::MixInto(samples, test::SynthesizeCw(weak));
  // The weak signal decoded alone on the recording path gives the texts the live listener must
  // match.
  const std::vector<DecodedLine> weakFrames = RecordingFrames(test::SynthesizeCw(weak), 8000);
  ASSERT_EQ(weakFrames.size(), 3u);

  LiveListener listener(8000, static_cast<double>(samples.size()) / 8000 + 1);
  // Set before any sample is fed, so the listener reads the 1300 Hz signal rather than the
  // stronger one at 700 Hz.
  listener.TryTone(1300);
  std::vector<DecodedLine> live = ListenedLines(listener, samples, 800);
  std::erase_if(live, [](const DecodedLine& line) { return !line.frame; });
  ASSERT_EQ(live.size(), 3u);
  for (std::size_t i = 0; i < live.size(); ++i) EXPECT_EQ(live[i].text, weakFrames[i].text);
  const LiveReading reading = listener.Reading();
  EXPECT_NEAR(reading.frameToneHz, 1300, 5);
}

TEST(SampleRing, StoresWhatFitsAndCountsTheRest) {
  SampleRing ring(100);
  std::vector<float> in(150), out(200);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i);
  // Only 100 of the 150 samples fit; the other 50 are counted as dropped.
  EXPECT_EQ(ring.Write(in.data(), 150), 100u);
  EXPECT_EQ(ring.Dropped(), 50u);
  // Reads the oldest 60 (values 0 to 59), which leaves 40 stored (60 to 99) and 60 slots free.
  EXPECT_EQ(ring.Read(out.data(), 60), 60u);
  EXPECT_EQ(out[59], 59.0f);
  // Around the end of the storage: the oldest first, in order.
  EXPECT_EQ(ring.Write(in.data(), 70), 60u);
  EXPECT_EQ(ring.Dropped(), 60u);
  // All 100 come back: the 40 older values first, then the 60 that wrapped around the storage.
  EXPECT_EQ(ring.Read(out.data(), 200), 100u);
  EXPECT_EQ(out[0], 60.0f);
  EXPECT_EQ(out[39], 99.0f);
  EXPECT_EQ(out[40], 0.0f);
  EXPECT_EQ(out[99], 59.0f);
  EXPECT_EQ(ring.Read(out.data(), 200), 0u);
}

TEST(LiveListener, CountsWhatAFullBufferDropped) {
  // A buffer of a hundredth of a second, given ten seconds at once.
  LiveListener listener(8000, 0.01);
  const std::vector<float> samples(80000, 0.0f);
  const std::size_t taken = listener.Feed(samples.data(), samples.size());
  // The buffer holds 0.01 s × 8000 = 80 samples; the other 79920 are dropped.
  EXPECT_EQ(taken, 80u);
  listener.Stop();
  EXPECT_EQ(listener.Reading().dropped, samples.size() - taken);
  EXPECT_EQ(listener.Reading().heard, taken);
  // Once stopped, nothing more is taken (and none of it counts as dropped).
  EXPECT_EQ(listener.Feed(samples.data(), 10), 0u);
  EXPECT_EQ(listener.Reading().dropped, samples.size() - taken);
}

TEST(LiveListener, HearsNoBeaconInSilenceAStuckInputOrJunk) {
  // 480000 samples, one minute at 8 kHz; a 61-second buffer takes all of them.
  const std::size_t minute = 8000 * 60;
  struct Input {
    const char* name;
    float value;
  };
  for (const Input& input :
       {Input{"silence", 0.0f}, Input{"stuck at +0.7", 0.7f}, Input{"stuck at full scale", 1.0f},
        Input{"not a number", std::numeric_limits<float>::quiet_NaN()},
        Input{"infinite", std::numeric_limits<float>::infinity()}}) {
    LiveListener listener(8000, 61);
    const std::vector<float> samples(minute, input.value);
    const std::vector<DecodedLine> lines = ListenedLines(listener, samples, 800);
    EXPECT_TRUE(lines.empty()) << input.name;
    const LiveReading reading = listener.Reading();
    EXPECT_EQ(reading.toneHz, 0) << input.name;
    EXPECT_EQ(reading.heard, minute) << input.name;
    // Even NaN and infinite samples must leave a finite level.
    EXPECT_TRUE(std::isfinite(reading.levelDb)) << input.name;
  }
}

}  // namespace
}  // namespace kirav::audio
