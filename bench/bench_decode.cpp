// Speed of the decode pass against a plain line scan of the same text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "BeaconText.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/DecodeLog.h"

namespace {

void BM_DecodePass(benchmark::State& state) {
  const std::string text = kirav::bench::BeaconText(static_cast<int>(state.range(0)), "\r\n");
  kirav::RecordTable records;
  for (auto _ : state) {
    kirav::DecodeBeaconText(text, records);
    benchmark::DoNotOptimize(records.FrameCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

// The same pass as the window runs it, replacing the day's decode log in a temporary folder.
void BM_DecodePassWithLog(benchmark::State& state) {
  const std::string text = kirav::bench::BeaconText(static_cast<int>(state.range(0)), "\r\n");
  const auto folder = std::filesystem::temp_directory_path() / "kirav-bench-log";
  std::filesystem::create_directories(folder);
  const kirav::DecodeLogPlace log{folder, "12/11/2024"};
  kirav::RecordTable records;
  for (auto _ : state) {
    kirav::DecodeBeaconText(text, records);
    kirav::WriteDecodeLog(log, text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  std::filesystem::remove_all(folder);
}

// The floor: finding every CR LF with memchr and nothing else.
void BM_LineScan(benchmark::State& state) {
  const std::string text = kirav::bench::BeaconText(static_cast<int>(state.range(0)), "\r\n");
  for (auto _ : state) {
    std::size_t lines = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
      if (cr == nullptr) break;
      p = static_cast<const char*>(cr) + 1;
      if (p < end && *p == '\n') {
        ++lines;
        ++p;
      }
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_DecodePass)->Arg(100)->Arg(1000)->Arg(32767);
BENCHMARK(BM_DecodePassWithLog)->Arg(100)->Arg(1000)->Arg(32767);
BENCHMARK(BM_LineScan)->Arg(100)->Arg(1000)->Arg(32767);

}  // namespace

BENCHMARK_MAIN();
