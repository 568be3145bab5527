/*
 * Paints a chart's bars, lines and doubt rings itself, as one graphics item over the chart's plot
 * area. Each series' shapes are given in data coordinates through Set, the data range through
 * SetRange, and paint maps both onto the plot area at every repaint. Callers call Changed after
 * Set or SetRange, since neither asks for a repaint.
 */
#include "window/PlotItem.h"

#include <QChart>
#include <QPainter>
#include <QPen>
#include <cmath>

#include "window/DoubtColor.h"

namespace kirav {

PlotItem::PlotItem(QChart* chart) : QGraphicsItem(chart), chart_(chart) {
  // Above the grid and axes, as the chart's own series are.
  setZValue(4);
}

// Replaces everything held for one series; an empty rects or line draws no bars or no line for it.
void PlotItem::Set(std::size_t series, std::vector<QRectF> rects, QPolygonF line,
                   const QColor& color, QPolygonF doubtful) {
  rects_[series] = std::move(rects);
  lines_[series] = std::move(line);
  colors_[series] = color;
  doubtful_[series] = std::move(doubtful);
}

void PlotItem::SetRange(double xMin, double xMax, double yMin, double yMax) {
  xMin_ = xMin;
  xMax_ = xMax;
  yMin_ = yMin;
  yMax_ = yMax;
}

void PlotItem::Changed() {
  // The bounding rect follows the chart's plot area, so the scene is told before it may move.
  prepareGeometryChange();
  update();
}

QRectF PlotItem::boundingRect() const { return chart_->plotArea(); }

void PlotItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QRectF area = chart_->plotArea();
  // An empty area or a range of zero, negative or NaN width draws nothing, which also keeps the
  // scales below from dividing by zero.
  if (area.isEmpty() || !(xMax_ > xMin_) || !(yMax_ > yMin_)) return;
  const double xScale = area.width() / (xMax_ - xMin_);
  const double yScale = area.height() / (yMax_ - yMin_);
  painter->save();
  painter->setClipRect(area);
  painter->setRenderHint(QPainter::Antialiasing, false);
  for (std::size_t k = 0; k < rects_.size(); ++k) {
    for (const QRectF& rect : rects_[k]) {
      double left = area.left() + (rect.left() - xMin_) * xScale;
      double right = area.left() + (rect.right() - xMin_) * xScale;
      // A bar is at least one pixel wide, so that bars stay visible when thousands of rows share
      // the width.
      if (right - left < 1.0) right = left + 1.0;
      // Data y grows upwards and screen y downwards: with yMin 0, yMax 10, an area 100 high and
      // its bottom at 200, the value 5 lands at 150.
      const double top = area.bottom() - (rect.bottom() - yMin_) * yScale;
      const double bottom = area.bottom() - (rect.top() - yMin_) * yScale;
      // Corners are rounded to whole pixels with antialiasing off, so neighbouring bars neither
      // blur nor overlap.
      painter->fillRect(QRectF(QPointF(std::round(left), std::round(top)),
                               QPointF(std::round(right), std::round(bottom))),
                        colors_[k]);
    }
    if (lines_[k].isEmpty()) continue;
    QPen pen(colors_[k]);
    pen.setCosmetic(true);
    painter->setPen(pen);
    // A gap (a point of NaN) breaks the line; a point alone between gaps is a dot.
    QPolygonF placed;
    placed.reserve(lines_[k].size());
    auto drawPlaced = [&] {
      if (placed.size() == 1) painter->drawPoint(placed.front());
      if (placed.size() > 1) painter->drawPolyline(placed);
      placed.clear();
    };
    for (const QPointF& point : lines_[k]) {
      if (std::isnan(point.y())) {
        drawPlaced();
        continue;
      }
      placed << QPointF(area.left() + (point.x() - xMin_) * xScale,
                        area.bottom() - (point.y() - yMin_) * yScale);
    }
    drawPlaced();
  }
  // Doubtful values: a ring in the doubt colour around each.
  QPen ring(kDoubtfulColor);
  ring.setCosmetic(true);
  ring.setWidth(2);
  painter->setPen(ring);
  painter->setBrush(Qt::NoBrush);
  // Antialiasing is turned back on only for the rings, whose curves would look jagged without it.
  painter->setRenderHint(QPainter::Antialiasing, true);
  for (const QPolygonF& marks : doubtful_) {
    for (const QPointF& point : marks) {
      const QPointF at(area.left() + (point.x() - xMin_) * xScale,
                       area.bottom() - (point.y() - yMin_) * yScale);
      painter->drawEllipse(at, 3.5, 3.5);
    }
  }
  painter->restore();
}

}  // namespace kirav
