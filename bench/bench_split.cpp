// Speed of the line breaker: breaking a 10 MB CW decoder text at its headers and decoding it,
// against decoding the same bytes as they stand. The text is the corpus's decoder output
// (every pass one line, as the decoder prints it), repeated to 10 MB.
#include <benchmark/benchmark.h>

#include "CorpusScore.h"

namespace {

constexpr std::size_t kTextBytes = 10'000'000;

const std::string& DecoderText() {
  static const std::string text = [] {
    const auto passes = kirav::bench::ReadCorpus(KIRAV_CORPUS);
    std::string out;
    while (out.size() < kTextBytes) {
      for (const auto& pass : passes) {
        out += pass.decoded;
        if (out.empty() || out.back() != '\n') out += '\n';
      }
    }
    out.resize(kTextBytes);
    return out;
  }();
  return text;
}

void Decode(benchmark::State& state, const std::string& text) {
  kirav::RecordTable records;
  kirav::DecodeBeaconText(text, records);
  benchmark::DoNotOptimize(records.FrameCount());
  state.counters["frames"] = records.FrameCount();
}

// What kirav-decode does without --split.
void BM_Decode(benchmark::State& state) {
  for (auto _ : state) Decode(state, DecoderText());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}

// What kirav-decode --split does.
void BM_SplitAndDecode(benchmark::State& state) {
  for (auto _ : state) Decode(state, kirav::BreakLinesAtHeaders(DecoderText()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}

// The breaker alone.
void BM_Split(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kirav::BreakLinesAtHeaders(DecoderText()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}

// Decoding the text once it stands broken (as after the window's action), for comparison.
void BM_DecodeBroken(benchmark::State& state) {
  const std::string broken = kirav::BreakLinesAtHeaders(DecoderText());
  for (auto _ : state) Decode(state, broken);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitAndDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBroken)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
