// A followed decoder log in the real main window (File > Follow..., the window's own 50 ms
// poll timer): a noise line and a frame line appended to the file, timed from the write until
// the new record and the chart have painted; then the window's CPU time while it follows a
// file to which nothing is added.
//
//   bench_follow [--frames N] [--type bars|lines] [--lines R] [--idle-seconds S]
//
// The file holds N - 1 frames when the window starts following it, so the first frame
// appended is the Nth. Each write comes after a random pause of up to 60 ms, so that it falls
// anywhere in the poll timer's period. Prints one line of figures, in milliseconds unless
// named otherwise:
//   frames=N type=bars lines=R median_ms=.. p90_ms=.. max_ms=.. taken_ms=.. painted_ms=..
//   idle_cpu_ms_per_s=.. unfollowed_cpu_ms_per_s=.. peak_kb=.. forced=0
// taken_ms is the median time from the write until the text box took the line (the wait for
// the poll), painted_ms the median time from there to the paint. idle_cpu_ms_per_s is the
// process's CPU time per second of wall time while following with nothing arriving;
// unfollowed_cpu_ms_per_s the same with nothing followed, for comparison.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "BeaconText.h"
#include "WindowBench.h"

namespace {

struct Settings {
  int frames = 100;
  bool bars = true;
  int lines = 40;
  int idleSeconds = 3;
};

constexpr const char* kUsage =
    "usage: bench_follow [--frames N] [--type bars|lines] [--lines R] [--idle-seconds S]\n";

Settings ReadArguments(int argc, char** argv) {
  Settings settings;
  kirav::bench::ReadPairs(argc, argv, kUsage, [&](std::string_view name, const std::string& value) {
    const int number = std::atoi(value.c_str());
    if (name == "--frames") {
      settings.frames = number;
    } else if (name == "--type") {
      return kirav::bench::ReadChartType(value, settings.bars);
    } else if (name == "--lines") {
      settings.lines = number;
    } else if (name == "--idle-seconds") {
      settings.idleSeconds = number;
    } else {
      return false;
    }
    return true;
  });
  if (settings.frames < 1 || settings.frames + settings.lines > 32767 || settings.lines < 1 ||
      settings.idleSeconds < 1)
    kirav::bench::Usage(kUsage);
  return settings;
}

double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// CPU milliseconds the process spends per second while its event loop runs for `seconds`.
double IdleCpuMsPerSecond(int seconds) {
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  const double before = ProcessCpuMs();
  loop.exec();
  return (ProcessCpuMs() - before) / seconds;
}

void AppendToFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::app);
  file << text;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kirav::bench;
  const Settings settings = ReadArguments(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  ShownWindow shown;
  if (!shown.Show("bench_follow", settings.bars)) return 1;
  kirav::MainWindow& window = shown.Window();
  const double unfollowedCpu = IdleCpuMsPerSecond(settings.idleSeconds);

  // The whole log the decoder will have written; every frame takes two lines.
  const std::string log = BeaconText(settings.frames + settings.lines, "\n");
  std::vector<std::size_t> lineStarts{0};
  for (std::size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1))
    lineStarts.push_back(at + 1);
  auto frameLines = [&](int first, int count) {
    const std::size_t from = lineStarts[static_cast<std::size_t>(2 * first)];
    return log.substr(from, lineStarts[static_cast<std::size_t>(2 * (first + count))] - from);
  };
  const std::string path = (shown.Folder() + QStringLiteral("/decoder.log")).toStdString();
  AppendToFile(path, frameLines(0, settings.frames - 1));
  window.FollowPath(QString::fromStdString(path));
  QTest::qWait(300);
  if (window.records().FrameCount() != settings.frames - 1) {
    std::fprintf(stderr, "bench_follow: %d frames followed, %d expected\n",
                 int{window.records().FrameCount()}, settings.frames - 1);
    return 1;
  }

  QElapsedTimer clock;
  qint64 takenAt = -1;
  QObject::connect(window.beaconText()->document(), &QTextDocument::contentsChange, &window, [&] {
    if (takenAt < 0) takenAt = clock.nsecsElapsed();
  });
  std::vector<double> totals;
  std::vector<double> taken;
  std::vector<double> painted;
  int forced = 0;
  for (int line = 0; line < settings.lines; ++line) {
    QTest::qWait(static_cast<int>(QRandomGenerator::global()->bounded(60)));
    const int before = window.records().FrameCount();
    shown.Paints().Reset();
    takenAt = -1;
    clock.start();
    AppendToFile(path, frameLines(settings.frames - 1 + line, 1));
    while (window.records().FrameCount() == before && clock.elapsed() < 2000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    forced += shown.WaitForPaint(clock);
    const qint64 total = clock.nsecsElapsed();
    if (window.records().FrameCount() != before + 1) {
      std::fprintf(stderr, "bench_follow: the appended frame was not taken in\n");
      return 1;
    }
    totals.push_back(Milliseconds(total));
    taken.push_back(Milliseconds(takenAt));
    painted.push_back(Milliseconds(total - takenAt));
  }
  QTest::qWait(500);  // the decode log written, the last paint done
  const double idleCpu = IdleCpuMsPerSecond(settings.idleSeconds);
  if (!window.IsFollowing()) {
    std::fputs("bench_follow: the window stopped following\n", stderr);
    return 1;
  }
  std::printf(
      "frames=%d type=%s lines=%d median_ms=%.2f p90_ms=%.2f max_ms=%.2f taken_ms=%.2f "
      "painted_ms=%.2f idle_cpu_ms_per_s=%.2f unfollowed_cpu_ms_per_s=%.2f peak_kb=%ld "
      "forced=%d\n",
      settings.frames, settings.bars ? "bars" : "lines", settings.lines, Percentile(totals, 0.5),
      Percentile(totals, 0.9), Percentile(totals, 1.0), Percentile(taken, 0.5),
      Percentile(painted, 0.5), idleCpu, unfollowedCpu, PeakResidentKb(), forced);
  return 0;
}
