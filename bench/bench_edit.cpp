// Latency of one keystroke in the beacon text box of the real main window: from the key
// event appended to the beacon text box (holding N frames) to the repainted window. In between run the
// decode pass over the whole text, the decode log, the record shown, both plots of channel
// 18 on the Qt Charts chart and the paint of everything that changed.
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
#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BeaconText.h"
#include "window/MainWindow.h"

namespace {

struct Settings {
  int frames = 1000;
  bool bars = true;
  int edits = 100;
  int warmup = 10;
  QString picture;
};

[[noreturn]] void Usage() {
  std::fputs(
      "usage: bench_edit [--frames N] [--type bars|lines] [--edits R] [--warmup W] "
      "[--picture OUT.png]\n",
      stderr);
  std::exit(2);
}

Settings ReadArguments(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) Usage();
    const std::string value = argv[++i];
    if (name == "--frames") {
      settings.frames = std::atoi(value.c_str());
    } else if (name == "--type" && (value == "bars" || value == "lines")) {
      settings.bars = value == "bars";
    } else if (name == "--edits") {
      settings.edits = std::atoi(value.c_str());
    } else if (name == "--warmup") {
      settings.warmup = std::atoi(value.c_str());
    } else if (name == "--picture") {
      settings.picture = QString::fromLocal8Bit(value.c_str());
    } else {
      Usage();
    }
  }
  if (settings.frames < 0 || settings.frames > 32767 || settings.edits < 1 || settings.warmup < 0) {
    Usage();
  }
  return settings;
}

// The benchmark's beacon text as the text box holds it (LF line ends), ending on a noise line
// that the keystrokes extend.
QString BeaconText(int frames) {
  std::string text = kirav::bench::BeaconText(frames, "\n");
  text += "73 E";
  return QString::fromStdString(text);
}

// Peak resident memory of this process in kB (VmHWM), 0 when unknown.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Counts the paints of the text box and of the chart.
class PaintCounter : public QObject {
 public:
  PaintCounter(QWidget* text, QWidget* chart) : text_(text), chart_(chart) {
    text_->installEventFilter(this);
    chart_->installEventFilter(this);
  }
  void Reset() { textPaints_ = chartPaints_ = 0; }
  bool TextPainted() const { return textPaints_ > 0; }
  bool ChartPainted() const { return chartPaints_ > 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (watched == text_) ++textPaints_;
      if (watched == chart_) ++chartPaints_;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* text_;
  QWidget* chart_;
  int textPaints_ = 0;
  int chartPaints_ = 0;
};

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

double Milliseconds(qint64 nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = ReadArguments(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  QTemporaryDir folder;
  if (!folder.isValid()) {
    std::fputs("bench_edit: no temporary folder\n", stderr);
    return 1;
  }
  kirav::MainWindowOptions options;
  options.programFolder = folder.path();
  options.shortDate = [] { return QStringLiteral("12/11/2024"); };
  kirav::MainWindow window(options);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::fputs("bench_edit: the window was not shown\n", stderr);
    return 1;
  }
  if (!settings.bars) window.barsBox()->click();  // unticked "B": lines
  QTest::qWait(50);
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

  auto* chartView = window.findChild<QAbstractScrollArea*>(QStringLiteral("chart"));
  if (chartView == nullptr) {
    std::fputs("bench_edit: no chart view\n", stderr);
    return 1;
  }
  QWidget* chartViewport = chartView->viewport();
  PaintCounter paints(beaconText->viewport(), chartViewport);
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();

  std::vector<double> totals;
  std::vector<double> handlers;
  int chartPaints = 0;
  int forced = 0;
  for (int edit = 0; edit < settings.warmup + settings.edits; ++edit) {
    QCoreApplication::processEvents();
    paints.Reset();
    clock.restart();
    QTest::keyClick(beaconText, Qt::Key_E);
    const qint64 handled = clock.nsecsElapsed();
    // The repaint runs from the event loop, as it does after a real key: the text box and the
    // chart post their updates, the chart's scene its own. The edit is done when both have
    // painted, or when the text box has painted and nothing is left to do (a chart that found
    // nothing to redraw).
    bool busy = true;
    while (!(paints.TextPainted() && (paints.ChartPainted() || !busy)) && clock.elapsed() < 2000) {
      busy = dispatcher->processEvents(QEventLoop::AllEvents);
    }
    if (!paints.TextPainted()) {
      window.repaint();
      ++forced;
    }
    const qint64 total = clock.nsecsElapsed();
    if (edit >= settings.warmup) {
      totals.push_back(Milliseconds(total));
      handlers.push_back(Milliseconds(handled));
      if (paints.ChartPainted()) ++chartPaints;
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
