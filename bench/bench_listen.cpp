// Listening's cost: the live listener (decoder in live mode, spectrum rows, level) on its own
// thread, as CPU time of the whole process per second of audio. A pass fed as fast as the
// listener takes it, in blocks of a tenth of a second, at the rates sound inputs deliver.
#include <benchmark/benchmark.h>

#include <random>

#include "CwSynth.h"
#include "decoding/audio/LiveListener.h"

namespace {

// Two minutes of frames and chatter, 20 WPM, +12 dB in 500 Hz, slow fading.
std::vector<float> Pass(double rate) {
  std::mt19937 random(5);
  kirav::test::CwSignal signal;
  const char modes[] = "2248";
  for (int f = 0; signal.text.size() < 160; ++f)
    signal.text += kirav::test::RandomFrame(modes[f % 4], random) + "\nVVV\n";
  signal.wpm = 20;
  signal.snrDb = 12;
  signal.fadeDepthDb = 6;
  signal.sampleRate = rate;
  return kirav::test::SynthesizeCw(signal);
}

void BM_Listen(benchmark::State& state) {
  const auto rate = static_cast<double>(state.range(0));
  const std::vector<float> samples = Pass(rate);
  const double seconds = static_cast<double>(samples.size()) / rate;
  const auto block = static_cast<std::size_t>(rate / 10);
  int frames = 0;
  for (auto _ : state) {
    kirav::audio::LiveListener listener(rate, seconds + 1);
    for (std::size_t i = 0; i < samples.size(); i += block)
      listener.Feed(samples.data() + i, std::min(block, samples.size() - i));
    listener.Stop();
    for (const kirav::audio::DecodedLine& line : listener.TakeLines()) frames += line.frame ? 1 : 0;
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["audio_s"] = seconds;
  state.counters["frames"] = frames / iterations;
  state.counters["x_real_time"] =
      benchmark::Counter(seconds * iterations, benchmark::Counter::kIsRate);
  // CPU seconds per 100 seconds of audio: the share of one core while listening, in percent.
  state.counters["core_percent"] = benchmark::Counter(
      seconds * iterations / 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The decoding thread's time counts: CPU time of the process, not of the calling thread.
BENCHMARK(BM_Listen)->Arg(8000)->Arg(48000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
