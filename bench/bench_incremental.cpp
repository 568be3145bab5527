// The incremental decoder's share of an edit: a keystroke at the end of N frames and in the
// middle, a paste that replaces everything, and a line appended by a followed decoder.
#include <benchmark/benchmark.h>

#include <string>

#include "BeaconText.h"
#include "decoding/IncrementalDecoder.h"

namespace {

// One character typed at the end and taken back: two edits.
void BM_KeystrokeAtEnd(benchmark::State& state) {
  kirav::IncrementalDecoder decoder;
  decoder.Reset(kirav::bench::BeaconText(static_cast<int>(state.range(0)), "\n"));
  for (auto _ : state) {
    decoder.Append("0");
    decoder.Edit(decoder.Size() - 1, 1, "");
    benchmark::DoNotOptimize(decoder.Records().FrameCount());
  }
}

// A frame's line break taken away in the middle of the text and put back: the records after
// it move twice.
void BM_EditInTheMiddle(benchmark::State& state) {
  const std::string text = kirav::bench::BeaconText(static_cast<int>(state.range(0)), "\n");
  kirav::IncrementalDecoder decoder;
  decoder.Reset(text);
  const std::size_t middle = text.find('\n', text.size() / 2);
  for (auto _ : state) {
    decoder.Edit(middle, 1, "");
    decoder.Edit(middle, 0, "\n");
    benchmark::DoNotOptimize(decoder.Records().FrameCount());
  }
}

void BM_PasteEverything(benchmark::State& state) {
  const std::string text = kirav::bench::BeaconText(static_cast<int>(state.range(0)), "\n");
  kirav::IncrementalDecoder decoder;
  for (auto _ : state) {
    decoder.Reset(text);
    benchmark::DoNotOptimize(decoder.Records().FrameCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

// A followed decoder's next frame line arrives at N frames (and is taken away again).
void BM_FollowedLine(benchmark::State& state) {
  const std::string text = kirav::bench::BeaconText(static_cast<int>(state.range(0)), "\n");
  const std::string line = text.substr(0, text.find('\n') + 1);
  kirav::IncrementalDecoder decoder;
  decoder.Reset(text);
  for (auto _ : state) {
    decoder.Append(line);
    decoder.Edit(decoder.Size() - line.size(), line.size(), "");
    benchmark::DoNotOptimize(decoder.Records().FrameCount());
  }
}

}  // namespace

BENCHMARK(BM_KeystrokeAtEnd)->Arg(100)->Arg(32767);
BENCHMARK(BM_EditInTheMiddle)->Arg(100)->Arg(32767);
BENCHMARK(BM_PasteEverything)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowedLine)->Arg(100)->Arg(30000);
BENCHMARK_MAIN();
