// Latency of one keystroke in the beacon text box of the real main window: from the key
// event appended to the beacon text box (holding N frames) to the repainted window. In between run
// the decode pass over the whole text, the decode log, the record shown, both plots of channel 18
// on the Qt Charts chart and the paint of everything that changed.
//
//   bench_edit [--frames N] [--type bars|lines] [--edits R] [--warmup W] [--picture OUT.png]
//
// --picture saves the window after the edits, to compare the drawing of two builds.
// Prints one line of figures, in milliseconds unless named otherwise:
//   frames=N type=bars edits=R median_ms=.. p90_ms=.. min_ms=.. max_ms=.. handler_ms=..
//   load_ms=.. base_kb=.. peak_kb=.. chart_paints=.. forced=0
// handler_ms is the median time until the key event returns (pass, record, plots); the rest
// of an edit is the paint. peak_kb is the peak resident memory of the process (VmHWM), base_kb
// the same before the text was loaded. Peak memory only grows, so run one N per process.
// chart_paints counts the measured edits that repainted the chart; forced those whose paint
// had not come after 2 s and was forced.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "BeaconText.h"
#include "WindowBench.h"

namespace {

struct Settings {
  int frames = 1000;
  bool bars = true;
  int edits = 100;
  int warmup = 10;
  QString picture;
};

constexpr const char* kUsage =
    "usage: bench_edit [--frames N] [--type bars|lines] [--edits R] [--warmup W] "
    "[--picture OUT.png]\n";

Settings ReadArguments(int argc, char** argv) {
  Settings settings;
  kirav::bench::ReadPairs(argc, argv, kUsage, [&](std::string_view name, const std::string& value) {
    const int number = std::atoi(value.c_str());
    if (name == "--frames") {
      settings.frames = number;
    } else if (name == "--type") {
      return kirav::bench::ReadChartType(value, settings.bars);
    } else if (name == "--edits") {
      settings.edits = number;
    } else if (name == "--warmup") {
      settings.warmup = number;
    } else if (name == "--picture") {
      settings.picture = QString::fromLocal8Bit(value.c_str());
    } else {
      return false;
    }
    return true;
  });
  if (settings.frames < 0 || settings.frames > 32767 || settings.edits < 1 || settings.warmup < 0)
    kirav::bench::Usage(kUsage);
  return settings;
}

// The benchmark's beacon text as the text box holds it (LF line ends), ending on a noise line
// that the keystrokes extend.
QString BeaconText(int frames) {
  std::string text = kirav::bench::BeaconText(frames, "\n");
  text += "73 E";
  return QString::fromStdString(text);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kirav::bench;
  const Settings settings = ReadArguments(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  ShownWindow shown;
  if (!shown.Show("bench_edit", settings.bars)) return 1;
  kirav::MainWindow& window = shown.Window();
  const long baseKb = PeakResidentKb();

  QPlainTextEdit* beaconText = window.beaconText();
  const QString text = BeaconText(settings.frames);
  QElapsedTimer clock;
  clock.start();
  beaconText->setPlainText(text);
  const double loadMs = Milliseconds(clock.nsecsElapsed());
  if (window.records().FrameCount() != settings.frames) {
    std::fprintf(stderr, "bench_edit: %d frames decoded, %d expected\n",
                 int{window.records().FrameCount()}, settings.frames);
    return 1;
  }
  beaconText->setFocus();
  beaconText->moveCursor(QTextCursor::End);
  QTest::qWait(200);  // let the first paint and any late layout settle

  std::vector<double> totals;
  std::vector<double> handlers;
  int chartPaints = 0;
  int forced = 0;
  for (int edit = 0; edit < settings.warmup + settings.edits; ++edit) {
    QCoreApplication::processEvents();
    shown.Paints().Reset();
    clock.restart();
    QTest::keyClick(beaconText, Qt::Key_E);
    const qint64 handled = clock.nsecsElapsed();
    // The repaint runs from the event loop, as it does after a real key: the text box and the
    // chart post their updates, the chart's scene its own.
    const bool wasForced = shown.WaitForPaint(clock);
    const qint64 total = clock.nsecsElapsed();
    if (edit >= settings.warmup) {
      totals.push_back(Milliseconds(total));
      handlers.push_back(Milliseconds(handled));
      if (shown.Paints().ChartPainted()) ++chartPaints;
      forced += wasForced;
    }
  }
  if (window.records().FrameCount() != settings.frames) {
    std::fputs("bench_edit: the edits changed the frame count\n", stderr);
    return 1;
  }

  if (!settings.picture.isEmpty() && !window.grab().save(settings.picture)) {
    std::fputs("bench_edit: cannot save the picture\n", stderr);
    return 1;
  }
  std::printf(
      "frames=%d type=%s edits=%d median_ms=%.3f p90_ms=%.3f min_ms=%.3f max_ms=%.3f "
      "handler_ms=%.3f load_ms=%.1f base_kb=%ld peak_kb=%ld chart_paints=%d forced=%d\n",
      settings.frames, settings.bars ? "bars" : "lines", settings.edits, Percentile(totals, 0.5),
      Percentile(totals, 0.9), Percentile(totals, 0.0), Percentile(totals, 1.0),
      Percentile(handlers, 0.5), loadMs, baseKb, PeakResidentKb(), chartPaints, forced);
  return 0;
}
