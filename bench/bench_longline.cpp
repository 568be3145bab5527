// One long line in the real main window: the text set as one line of N characters (a file
// that never breaks its lines, as a one-line CW decoder writes a pass), from setPlainText to
// the painted window, and the box repainted once more (a scroll or an expose). The text box
// takes lines up to kMaxLineLength characters; this shows what a line of that length costs.
// Usage: bench_longline [--chars N] (default: the bound, 131072)
#include <QElapsedTimer>
#include <cstdio>
#include <random>

#include "WindowBench.h"
#include "window/BeaconTextEdit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  long long chars = kirav::kMaxLineLength;
  kirav::bench::ReadPairs(argc, argv, "usage: bench_longline [--chars N]\n",
                          [&](std::string_view name, const std::string& value) {
                            if (name != "--chars") return false;
                            chars = std::atoll(value.c_str());
                            return chars > 0;
                          });
  kirav::bench::ShownWindow shown;
  if (!shown.Show("bench_longline", true)) return 1;
  // Frames and chatter without a line break, as a one-line decoder writes them.
  const std::string frame = "QZ7KTRKIRAV0200012345A503010002051F40FF9C0FA0FFF661A80CE4 E E T ";
  std::string text;
  text.reserve(static_cast<std::size_t>(chars));
  while (static_cast<long long>(text.size()) < chars) text += frame;
  text.resize(static_cast<std::size_t>(chars));
  const QString line = QString::fromStdString(text);

  QElapsedTimer clock;
  clock.start();
  shown.Paints().Reset();
  shown.Window().beaconText()->setPlainText(line);
  shown.WaitForPaint(clock);
  const double setMs = kirav::bench::Milliseconds(clock.nsecsElapsed());
  clock.restart();
  shown.Window().beaconText()->viewport()->repaint();
  const double repaintMs = kirav::bench::Milliseconds(clock.nsecsElapsed());
  std::printf("chars %lld  set and painted %.0f ms  repainted %.0f ms  peak %ld kB\n", chars,
              setMs, repaintMs, kirav::bench::PeakResidentKb());
  return 0;
}
