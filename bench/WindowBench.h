#pragma once
// What the benchmarks of the real main window share: the window shown offscreen with a
// temporary program folder, the paints of the text box and the chart counted, the wait for
// them, peak memory and percentiles.
#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "window/MainWindow.h"

namespace kirav::bench {

[[noreturn]] inline void Usage(const char* usage) {
  std::fputs(usage, stderr);
  std::exit(2);
}

// Hands each "--name value" pair of the command line to `take`, which tells whether it knew
// the name and took the value; the program ends with the usage where it did not.
template <typename Take>
void ReadPairs(int argc, char** argv, const char* usage, Take&& take) {
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc || !take(std::string_view(argv[i]), std::string(argv[i + 1]))) Usage(usage);
  }
}

// The chart's kind from "--type bars|lines": false for another word.
inline bool ReadChartType(const std::string& value, bool& bars) {
  if (value != "bars" && value != "lines") return false;
  bars = value == "bars";
  return true;
}

// Peak resident memory of this process in kB (VmHWM), 0 when unknown.
inline long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

inline double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

inline double Milliseconds(qint64 nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; }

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

// The main window shown offscreen, its program folder a temporary one.
class ShownWindow {
 public:
  // False, with a message on stderr, when the window could not be shown.
  bool Show(const char* program, bool bars) {
    if (!folder_.isValid()) {
      std::fprintf(stderr, "%s: no temporary folder\n", program);
      return false;
    }
    MainWindowOptions options;
    options.programFolder = folder_.path();
    options.shortDate = [] { return QStringLiteral("12/11/2024"); };
    window_ = std::make_unique<MainWindow>(options);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) {
      std::fprintf(stderr, "%s: the window was not shown\n", program);
      return false;
    }
    if (!bars) window_->barsBox()->click();  // unticked "B": lines
    auto* chartView = window_->findChild<QAbstractScrollArea*>(QStringLiteral("chart"));
    if (chartView == nullptr) {
      std::fprintf(stderr, "%s: no chart view\n", program);
      return false;
    }
    paints_ =
        std::make_unique<PaintCounter>(window_->beaconText()->viewport(), chartView->viewport());
    QTest::qWait(50);
    return true;
  }

  MainWindow& Window() { return *window_; }
  PaintCounter& Paints() { return *paints_; }
  QString Folder() const { return folder_.path(); }

  // Runs the event loop until the text box and the chart have painted, or until the text box
  // has painted and nothing is left to do (a chart that found nothing to redraw); after 2 s
  // the window is repainted at once. True when the paint had to be forced.
  bool WaitForPaint(const QElapsedTimer& clock) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    bool busy = true;
    while (!(paints_->TextPainted() && (paints_->ChartPainted() || !busy)) &&
           clock.elapsed() < 2000) {
      busy = dispatcher->processEvents(QEventLoop::AllEvents);
    }
    if (paints_->TextPainted()) return false;
    window_->repaint();
    return true;
  }

 private:
  QTemporaryDir folder_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<PaintCounter> paints_;
};

}  // namespace kirav::bench
