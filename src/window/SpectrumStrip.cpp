/*
 * Keeps the waterfall in a QImage with one column per spectrum bin and kRows rows, and paints it
 * stretched over the widget. Each new row shifts the older ones down, and the mark line and signal
 * flags are drawn on top. HzAt and XOf convert between widget pixels and Hz, linearly from 0 to
 * topHz.
 */
#include "window/SpectrumStrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace kirav {
namespace {

constexpr int kRows = 80;  // four seconds of rows at twenty a second
constexpr float kFloorDb = -100, kTopDb = -20;

// Dark blue for the floor, through green, to yellow at the top.
QRgb Colour(float db) {
  // The dB value maps linearly onto 0 to 1: -100 gives 0, -60 gives 0.5 and -20 gives 1. Values
  // such as NaN or -inf get the floor colour.
  const float t =
      std::isfinite(db) ? std::clamp((db - kFloorDb) / (kTopDb - kFloorDb), 0.0f, 1.0f) : 0.0f;
  const auto channel = [](float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  // At t = 0 this gives (0, 0, 102), dark blue; at 0.5 it gives (0, 255, 0), green; at 1 it gives
  // (255, 255, 0), yellow.
  return qRgb(channel(2 * t - 1), channel(t < 0.5f ? 2 * t : 1.0f), channel(0.4f - t));
}

}  // namespace

SpectrumStrip::SpectrumStrip(double topHz, QWidget* parent) : QWidget(parent), topHz_(topHz) {
  // The image starts as one column filled with the floor colour until the first rows set the real
  // width.
  image_ = QImage(1, kRows, QImage::Format_RGB32);
  image_.fill(Colour(kFloorDb));
  setMinimumHeight(40);
}

void SpectrumStrip::AddRows(const std::vector<std::vector<float>>& rows) {
  if (rows.empty()) return;
  // The newest row sets the width; rows of any other length in the batch are skipped below.
  const int width = static_cast<int>(rows.back().size());
  if (width < 1) return;
  // A change of width discards the whole history.
  if (image_.width() != width) {
    image_ = QImage(width, kRows, QImage::Format_RGB32);
    image_.fill(Colour(kFloorDb));
  }
  for (const std::vector<float>& row : rows) {
    if (static_cast<int>(row.size()) != width) continue;
    // Older rows move down by one.
    for (int y = kRows - 1; y > 0; --y)
      std::memcpy(image_.scanLine(y), image_.constScanLine(y - 1),
                  static_cast<std::size_t>(image_.bytesPerLine()));
    // Copying from the bottom up moves each row before it is overwritten and drops the oldest one;
    // the newest row then goes into row 0.
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(0));
    for (int x = 0; x < width; ++x) line[x] = Colour(row[static_cast<std::size_t>(x)]);
  }
  update();
}

void SpectrumStrip::SetMark(double hz) {
  if (hz == markHz_) return;
  markHz_ = hz;
  update();
}

void SpectrumStrip::SetSignals(std::vector<Signal> flags) {
  if (flags == signals_) return;
  signals_ = std::move(flags);
  update();
}

double SpectrumStrip::HzAt(int x) const {
  // This uses the pixel centre. For example, x = 0 on a 320-pixel widget with topHz 4000 gives
  // 6.25 Hz; the result is clamped to the range 0 to topHz.
  return width() > 0 ? std::clamp((x + 0.5) / width(), 0.0, 1.0) * topHz_ : 0.0;
}

int SpectrumStrip::XOf(double hz) const {
  return static_cast<int>(std::lround(hz / topHz_ * width()));
}

QSize SpectrumStrip::sizeHint() const { return {320, 60}; }

void SpectrumStrip::mousePressEvent(QMouseEvent* event) {
  // Other buttons, or any click with no pick handler set, go to QWidget's default handling.
  if (event->button() != Qt::LeftButton || !pick_) {
    QWidget::mousePressEvent(event);
    return;
  }
  pick_(HzAt(static_cast<int>(event->position().x())));
}

void SpectrumStrip::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.drawImage(rect(), image_);
  // The mark is drawn only strictly inside the range, so 0 draws nothing.
  if (markHz_ > 0 && markHz_ < topHz_) {
    const int x = XOf(markHz_);
    painter.setPen(QPen(Qt::red, 2));
    painter.drawLine(x, 0, x, height());
  }
  // A flag at the top over each signal: white for keying, grey for a carrier, and the one the
  // frames came from larger and red.
  constexpr int kFlag = 4;
  painter.setRenderHint(QPainter::Antialiasing);
  for (const Signal& s : signals_) {
    if (s.hz <= 0 || s.hz >= topHz_) continue;
    const int x = XOf(s.hz);
    // The flag for the frames' signal has a half-width of 6 pixels instead of 4.
    const int size = s.frames ? kFlag + 2 : kFlag;
    painter.setPen(Qt::black);
    painter.setBrush(s.frames ? QColor(Qt::red) : s.steady ? QColor(Qt::gray) : QColor(Qt::white));
    // Each flag is a downward triangle hanging from the top edge, 2 × size pixels tall.
    painter.drawPolygon(QPolygon({QPoint(x - size, 0), QPoint(x + size, 0), QPoint(x, 2 * size)}));
  }
}

}  // namespace kirav
