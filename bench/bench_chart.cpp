// The cost of plots into the window's chart, at the chart's size in the window, with the
// view painted (grab) after each: one channel as bars and as lines, the two plots of one
// edit of the beacon text, and the three-channel plot; for 100, 1,000 and 32,767 frames.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QPixmap>
#include <cmath>
#include <memory>

#include "window/ChannelPlot.h"
#include "window/QtChartView.h"

namespace kirav {
namespace {

// Counts `frames` frames with values that change from frame to frame.
std::unique_ptr<RecordTable> Counted(int frames) {
  auto records = std::make_unique<RecordTable>();
  for (int i = 1; i <= frames; ++i) {
    records->IncrementFrameCount();
    for (ChannelIndex c = 0; c < kChannelCount; ++c) {
      records->StoreChannel(i, c, c + std::sin(i / 9.0 + c) * (1 + i % 7));
    }
  }
  return records;
}

QString Caption(ChannelIndex channel) { return QStringLiteral("Channel %1").arg(channel); }

struct Fixture {
  explicit Fixture(int frames, int type)
      : records(Counted(frames)),
        kind(type == 0 ? PlotKind::kBars : PlotKind::kLines),
        chart(nullptr) {
    chart.Widget()->resize(641, 265);
    chart.Widget()->show();
    PlotChannel(18);
    QApplication::processEvents();
    chart.Widget()->grab();
  }
  void PlotChannel(ChannelIndex channel) {
    chart.Draw(*DescribeChannel({*records, Caption}, channel, kind));
  }
  std::unique_ptr<RecordTable> records;
  PlotKind kind;
  QtChartView chart;
};

void PeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One plot of channel 18 (the same description again: built and compared), then the paint.
void BM_PlotAndPaint(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    fixture.PlotChannel(18);
    QPixmap picture = fixture.chart.Widget()->grab();
    benchmark::DoNotOptimize(picture);
  }
  PeakMemory(state);
}

// The chart's share of one edit: channel 18 plotted twice, then the paint.
void BM_EditPlotsAndPaint(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    fixture.PlotChannel(18);
    fixture.PlotChannel(18);
    QPixmap picture = fixture.chart.Widget()->grab();
    benchmark::DoNotOptimize(picture);
  }
  PeakMemory(state);
}

// Channels 14, 15 and 16 together, then the paint.
void BM_ThreeChannelsAndPaint(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    fixture.chart.Draw(
        *DescribeThreeChannels({*fixture.records, Caption}, 14, 15, 16, fixture.kind));
    QPixmap picture = fixture.chart.Widget()->grab();
    benchmark::DoNotOptimize(picture);
  }
  PeakMemory(state);
}

// Arguments: frames, chart type (0 bars, 1 lines).
void Sizes(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"frames", "type"});
  for (int type : {0, 1}) {
    for (int frames : {100, 1000, 32767}) bench->Args({frames, type});
  }
  bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PlotAndPaint)->Apply(Sizes);
BENCHMARK(BM_EditPlotsAndPaint)->Apply(Sizes);
BENCHMARK(BM_ThreeChannelsAndPaint)->Apply(Sizes);

}  // namespace
}  // namespace kirav

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
