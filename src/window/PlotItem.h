#pragma once
// What the plots draw, painted straight into the chart's plot area: bars as plain rectangles,
// lines as polylines (a filled outline of thousands of bars costs the raster engine a hundred
// times more, and Qt Charts' line items spend most of their time on hover shapes that the
// chart's own tool tips do not need), and a ring around each doubtful value. Everything is
// kept in axis values and placed at paint time; a bar is at least one pixel wide, so that
// bars stay visible at any row count.
#include <QColor>
#include <QGraphicsItem>
#include <QPolygonF>
#include <QRectF>
#include <array>
#include <vector>

class QChart;

namespace kirav {

class PlotItem final : public QGraphicsItem {
 public:
  explicit PlotItem(QChart* chart);

  // What series k (0 to 2) draws: bars, a line and doubtful marks, in axis values.
  void Set(std::size_t series, std::vector<QRectF> rects, QPolygonF line, const QColor& color,
           QPolygonF doubtful);
  std::size_t DoubtfulCount(std::size_t series) const { return doubtful_[series].size(); }
  // Bars or line points of series k.
  std::size_t Count(std::size_t series) const {
    return rects_[series].size() + static_cast<std::size_t>(lines_[series].size());
  }
  // The axes' ranges the plot area shows.
  void SetRange(double xMin, double xMax, double yMin, double yMax);
  // Repaints, also after the plot area moved.
  void Changed();

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

 private:
  QChart* chart_;
  std::array<std::vector<QRectF>, 3> rects_;
  std::array<QPolygonF, 3> lines_;
  std::array<QColor, 3> colors_;
  std::array<QPolygonF, 3> doubtful_;
  double xMin_ = 0.0, xMax_ = 1.0, yMin_ = 0.0, yMax_ = 1.0;
};

}  // namespace kirav
