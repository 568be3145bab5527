// Decoding speed of the audio decoder on one core, as a multiple of real time (seconds of
// audio per second of CPU time), and its peak memory against the length of the recording (it
// must stay flat).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <random>

#include "CwSynth.h"
#include "decoding/audio/BeaconAudioDecoder.h"
#include "decoding/audio/PassbandDecoder.h"

namespace {

// A pass of beacon frames with chatter between them, at +6 dB in 500 Hz, 20 WPM, 8 kHz.
const std::vector<float>& Pass(int minutes) {
  static std::vector<float> samples;
  static int made = 0;
  if (made != minutes) {
    std::mt19937 random(5);
    kirav::test::CwSignal signal;
    const char modes[] = "2248";
    // Hexadecimal digits are long in Morse: about 80 characters a minute at 20 WPM.
    for (int f = 0; signal.text.size() < static_cast<std::size_t>(minutes) * 80; ++f)
      signal.text += kirav::test::RandomFrame(modes[f % 4], random) + "\nVVV\n";
    signal.wpm = 20;
    signal.snrDb = 6;
    signal.fadeDepthDb = 6;
    samples = kirav::test::SynthesizeCw(signal);
    made = minutes;
  }
  return samples;
}

// The pass's length in seconds, the speed as a multiple of real time (seconds of audio per
// second of CPU time) and the frames decoded per run.
void SetPassCounters(benchmark::State& state, std::size_t samples, double frames) {
  const double seconds = static_cast<double>(samples) / 8000.0;
  state.counters["audio_s"] = seconds;
  state.counters["x_real_time"] = benchmark::Counter(
      seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["frames"] = frames / static_cast<double>(state.iterations());
}

double PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_DecodePass(benchmark::State& state) {
  const std::vector<float>& samples = Pass(static_cast<int>(state.range(0)));
  int frames = 0;
  for (auto _ : state) {
    kirav::audio::BeaconAudioDecoder decoder(
        8000, {}, [&](const kirav::audio::DecodedLine& line) { frames += line.frame ? 1 : 0; });
    for (std::size_t i = 0; i < samples.size(); i += 800)
      decoder.Push(samples.data() + i, std::min<std::size_t>(800, samples.size() - i));
    decoder.Finish();
  }
  SetPassCounters(state, samples.size(), frames);
}
// The rate is per second of CPU time: one core's work, whatever else the machine runs.
BENCHMARK(BM_DecodePass)->Arg(10)->Unit(benchmark::kMillisecond);

// Memory: the same signal over and over, never held whole, for 10 minutes and for 3 hours.
void BM_DecodeLongStream(benchmark::State& state) {
  const std::vector<float>& pass = Pass(10);
  const auto minutes = static_cast<double>(state.range(0));
  for (auto _ : state) {
    kirav::audio::BeaconAudioDecoder decoder(8000, {}, [](const kirav::audio::DecodedLine&) {});
    double fed = 0;
    while (fed < minutes * 60 * 8000) {
      for (std::size_t i = 0; i < pass.size(); i += 800)
        decoder.Push(pass.data() + i, std::min<std::size_t>(800, pass.size() - i));
      fed += static_cast<double>(pass.size());
    }
    decoder.Finish();
  }
  state.counters["peak_rss_mb"] = PeakRssMegabytes();
}
BENCHMARK(BM_DecodeLongStream)->Arg(10)->Arg(180)->Iterations(1)->Unit(benchmark::kMillisecond);

// The passband decoder on the same pass alone, and with nine other signals beside it: four
// steady carriers and five other stations keying all along (each one read by a decoder of its
// own, as the beacon is), 100 to 250 Hz apart between 350 and 2500 Hz.
const std::vector<float>& Crowded(int minutes) {
  static std::vector<float> samples;
  static int made = 0;
  if (made != minutes) {
    samples = Pass(minutes);
    const double seconds = static_cast<double>(samples.size()) / 8000.0;
    const double tones[] = {400, 560, 700, 950, 1100, 1350, 1600, 1900, 2300};
    for (int i = 0; i < 9; ++i) {
      kirav::test::CwSignal other;
      other.noise = false;
      other.toneHz = tones[i];
      other.leadSeconds = 0.5 + i;
      if (i % 2 == 1) {  // a carrier
        other.text = "T";
        other.dashDots = seconds / 0.06;
      } else {
        other.wpm = 14 + 3 * i;
        for (int line = 0; other.text.size() < static_cast<std::size_t>(minutes) * 60 * 2; ++line)
          other.text += "CQ CQ DE QB8XR QB8XR K\n";
      }
      kirav::test::MixInto(samples, kirav::test::SynthesizeCw(other));
    }
    samples.resize(Pass(minutes).size());
    made = minutes;
  }
  return samples;
}

void DecodePassband(benchmark::State& state, const std::vector<float>& samples) {
  int frames = 0;
  std::size_t keyed = 0;
  for (auto _ : state) {
    kirav::audio::PassbandDecoder decoder(
        8000, {}, [&](const kirav::audio::DecodedLine& line) { frames += line.frame ? 1 : 0; });
    for (std::size_t i = 0; i < samples.size(); i += 800) {
      decoder.Push(samples.data() + i, std::min<std::size_t>(800, samples.size() - i));
    }
    // Read at the end: in the first seconds a carrier's onset may pass for keying.
    keyed = decoder.KeyedSignals();
    decoder.Finish();
  }
  SetPassCounters(state, samples.size(), frames);
  state.counters["keyed_signals"] = static_cast<double>(keyed);
}

void BM_PassbandOneSignal(benchmark::State& state) {
  DecodePassband(state, Pass(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PassbandOneSignal)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_PassbandTenSignals(benchmark::State& state) {
  DecodePassband(state, Crowded(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PassbandTenSignals)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
