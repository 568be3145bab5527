// A paste of N frames into the beacon text box of the real main window, as the operator does
// it: the text on the clipboard, Ctrl+A (only over a text) and Ctrl+V, timed from the key
// until the decoded record and the chart have painted.
//
//   bench_paste [--frames N] [--into empty|text] [--type bars|lines] [--pastes R]
//
// "empty" pastes into an empty box (emptied, unmeasured, before each paste); "text" selects
// everything and pastes over a text of the same size (other values in every frame, so the
// chart changes). Prints one line of figures, in milliseconds unless named otherwise:
//   frames=N into=empty type=bars pastes=R median_ms=.. min_ms=.. max_ms=.. handler_ms=..
//   document_ms=..
//   first_peak_kb=.. peak_kb=.. forced=0
// handler_ms is the median time until the key event returns (document, decoder, record,
// plot); the rest is the layout and paint. first_peak_kb is the process's peak resident
// memory after the first paste, peak_kb after the last: each paste over a text adds the text
// it replaced to the box's undo history. document_ms is the median time Qt's text document
// alone takes to take in the same text (a QTextDocument of its own, no window, no decoding):
// what no paste into the box can go below.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "BeaconText.h"
#include "WindowBench.h"

namespace {

struct Settings {
  int frames = 32767;
  bool intoEmpty = true;
  bool bars = true;
  int pastes = 7;
};

constexpr const char* kUsage =
    "usage: bench_paste [--frames N] [--into empty|text] [--type bars|lines] [--pastes R]\n";

Settings ReadArguments(int argc, char** argv) {
  Settings settings;
  kirav::bench::ReadPairs(argc, argv, kUsage, [&](std::string_view name, const std::string& value) {
    const int number = std::atoi(value.c_str());
    if (name == "--frames") {
      settings.frames = number;
    } else if (name == "--into" && (value == "empty" || value == "text")) {
      settings.intoEmpty = value == "empty";
    } else if (name == "--type") {
      return kirav::bench::ReadChartType(value, settings.bars);
    } else if (name == "--pastes") {
      settings.pastes = number;
    } else {
      return false;
    }
    return true;
  });
  if (settings.frames < 1 || settings.frames > 32767 || settings.pastes < 1)
    kirav::bench::Usage(kUsage);
  return settings;
}

// Median milliseconds of `text` inserted into an empty QTextDocument, three times.
double DocumentMs(const QString& text) {
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    QTextDocument document;
    QElapsedTimer clock;
    clock.start();
    QTextCursor(&document).insertText(text);
    times.push_back(kirav::bench::Milliseconds(clock.nsecsElapsed()));
  }
  return kirav::bench::Percentile(times, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kirav::bench;
  const Settings settings = ReadArguments(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  ShownWindow shown;
  if (!shown.Show("bench_paste", settings.bars)) return 1;
  kirav::MainWindow& window = shown.Window();
  QPlainTextEdit* beaconText = window.beaconText();
  beaconText->setFocus();

  // Two texts of the same size whose frames differ (the first noise line), so that pasting
  // one over the other changes every record.
  const QString texts[2] = {
      QString::fromStdString(BeaconText(settings.frames, "\n")),
      QString::fromStdString(BeaconText(settings.frames + 1, "\n")).section(QLatin1Char('\n'), 2)};
  std::vector<double> totals;
  std::vector<double> handlers;
  int forced = 0;
  long firstPeakKb = 0;
  QElapsedTimer clock;
  for (int paste = 0; paste < settings.pastes + 1; ++paste) {
    const QString& text = texts[paste % 2];
    QGuiApplication::clipboard()->setText(text);
    if (settings.intoEmpty) {
      beaconText->clear();
    } else if (beaconText->document()->isEmpty()) {
      beaconText->setPlainText(texts[(paste + 1) % 2]);
    }
    QTest::qWait(100);
    shown.Paints().Reset();
    clock.start();
    if (!settings.intoEmpty) QTest::keyClick(beaconText, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(beaconText, Qt::Key_V, Qt::ControlModifier);
    const qint64 handled = clock.nsecsElapsed();
    forced += shown.WaitForPaint(clock);
    const qint64 total = clock.nsecsElapsed();
    if (window.records().FrameCount() != settings.frames) {
      std::fprintf(stderr, "bench_paste: %d frames decoded, %d expected\n",
                   int{window.records().FrameCount()}, settings.frames);
      return 1;
    }
    if (paste == 0) {  // the first paste is not measured
      firstPeakKb = PeakResidentKb();
      continue;
    }
    totals.push_back(Milliseconds(total));
    handlers.push_back(Milliseconds(handled));
  }
  const double documentMs = DocumentMs(texts[0]);
  std::printf(
      "frames=%d into=%s type=%s pastes=%d median_ms=%.1f min_ms=%.1f max_ms=%.1f "
      "handler_ms=%.1f document_ms=%.1f first_peak_kb=%ld peak_kb=%ld forced=%d\n",
      settings.frames, settings.intoEmpty ? "empty" : "text", settings.bars ? "bars" : "lines",
      settings.pastes, Percentile(totals, 0.5), Percentile(totals, 0.0), Percentile(totals, 1.0),
      Percentile(handlers, 0.5), documentMs, firstPeakKb, PeakResidentKb(), forced);
  return 0;
}
