#include "window/QtChartView.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QHelpEvent>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "window/DoubtColor.h"

namespace kirav {
namespace {

// Share of a category that the bars of one row take together; the rest is the gap.
constexpr double kBarGroupWidth = 0.8;
// How near (in pixels) the mouse must be to a bar or a line point for its tool tip.
constexpr double kBarReach = 2.0;
constexpr double kLineReach = 4.0;
// Series colours before any three-channel plot sets them.
const std::array<QColor, 3> kInitialColors{QColor(32, 159, 223), QColor(153, 202, 83),
                                           QColor(246, 166, 37)};

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// The axis range from `low` to `high` cut into `ticks - 1` equal steps of a round size.
std::pair<double, double> RoundRange(double low, double high, int ticks) {
  const int steps = std::max(1, ticks - 1);
  if (!(high > low)) high = low + 1.0;
  double magnitude = std::pow(10.0, std::floor(std::log10((high - low) / steps)));
  constexpr std::array<double, 4> kMultiples{1.0, 2.0, 2.5, 5.0};
  for (int guard = 0; guard < 8; ++guard, magnitude *= 10.0) {
    for (double multiple : kMultiples) {
      const double step = multiple * magnitude;
      const double start = std::floor(low / step) * step;
      const double end = start + steps * step;
      if (end >= high) return {start, end};
    }
  }
  return {low, high};
}

QPen OutlinePen(const QColor& color) {
  QPen pen(color);
  pen.setWidth(1);
  pen.setCosmetic(true);
  return pen;
}

}  // namespace

// The view of the chart: shows the tool tip of the bar or point under the mouse, and the
// widget's own tool tip elsewhere.
class ChartWidget final : public QChartView {
 public:
  ChartWidget(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
    setMouseTracking(true);
  }
  void SetOwner(const QtChartView* owner) { owner_ = owner; }

 protected:
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::ToolTip && owner_ != nullptr) {
      auto* help = static_cast<QHelpEvent*>(event);
      const QString text = owner_->ToolTipAt(help->pos());
      if (!text.isEmpty()) {
        QToolTip::showText(help->globalPos(), text, viewport());
        return true;
      }
    }
    return QChartView::viewportEvent(event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    QChartView::mouseMoveEvent(event);
    if (owner_ == nullptr || !QToolTip::isVisible()) return;
    const QString text = owner_->ToolTipAt(event->position().toPoint());
    const QPoint global = event->globalPosition().toPoint();
    if (!text.isEmpty()) {
      QToolTip::showText(global, text, viewport());
    } else if (!toolTip().isEmpty()) {
      QToolTip::showText(global, toolTip(), this);
    } else {
      QToolTip::hideText();
    }
  }

 private:
  const QtChartView* owner_ = nullptr;
};

// What the plots draw, painted straight into the plot area: bars as plain rectangles, lines
// as polylines (a filled outline of thousands of bars costs the raster engine a hundred
// times more, and Qt Charts' line items spend most of their time on hover shapes that the
// chart's own tool tips do not need). Both are kept in axis values and placed at paint
// time; a bar is at least one pixel wide, so that bars stay visible at any row count.
class PlotItem final : public QGraphicsItem {
 public:
  explicit PlotItem(QChart* chart) : QGraphicsItem(chart), chart_(chart) {
    // Above the grid and axes, as the chart's own series are.
    setZValue(4);
  }

  void Set(std::size_t series, std::vector<QRectF> rects, QPolygonF line, const QColor& color,
           QPolygonF doubtful) {
    rects_[series] = std::move(rects);
    lines_[series] = std::move(line);
    colors_[series] = color;
    doubtful_[series] = std::move(doubtful);
  }
  std::size_t DoubtfulCount(std::size_t series) const {
    return static_cast<std::size_t>(doubtful_[series].size());
  }
  std::size_t Count(std::size_t series) const {
    return rects_[series].size() + static_cast<std::size_t>(lines_[series].size());
  }
  void SetRange(double xMin, double xMax, double yMin, double yMax) {
    xMin_ = xMin;
    xMax_ = xMax;
    yMin_ = yMin;
    yMax_ = yMax;
  }
  void Changed() {
    prepareGeometryChange();
    update();
  }

  QRectF boundingRect() const override { return chart_->plotArea(); }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    const QRectF area = chart_->plotArea();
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
        if (right - left < 1.0) right = left + 1.0;
        const double top = area.bottom() - (rect.bottom() - yMin_) * yScale;
        const double bottom = area.bottom() - (rect.top() - yMin_) * yScale;
        painter->fillRect(QRectF(QPointF(std::round(left), std::round(top)),
                                 QPointF(std::round(right), std::round(bottom))),
                          colors_[k]);
      }
      if (lines_[k].isEmpty()) continue;
      QPolygonF placed;
      placed.reserve(lines_[k].size());
      for (const QPointF& point : lines_[k]) {
        placed << QPointF(area.left() + (point.x() - xMin_) * xScale,
                          area.bottom() - (point.y() - yMin_) * yScale);
      }
      QPen pen(colors_[k]);
      pen.setCosmetic(true);
      painter->setPen(pen);
      painter->drawPolyline(placed);
    }
    // Doubtful values: a ring in the doubt colour around each.
    QPen ring(kDoubtfulColor);
    ring.setCosmetic(true);
    ring.setWidth(2);
    painter->setPen(ring);
    painter->setBrush(Qt::NoBrush);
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

 private:
  QChart* chart_;
  std::array<std::vector<QRectF>, 3> rects_;
  std::array<QPolygonF, 3> lines_;
  std::array<QColor, 3> colors_;
  std::array<QPolygonF, 3> doubtful_;  // values marked doubtful, in data coordinates
  double xMin_ = 0.0, xMax_ = 1.0, yMin_ = 0.0, yMax_ = 1.0;
};

QtChartView::QtChartView(QWidget* parent) {
  chart_ = new QChart();
  chart_->legend()->setVisible(true);
  chart_->legend()->setAlignment(Qt::AlignTop);
  chart_->setMargins(QMargins(4, 4, 4, 4));
  auto* view = new ChartWidget(chart_, parent);
  view->SetOwner(this);
  view_ = view;
  widget_ = view;

  axisX_ = new QValueAxis();
  axisX_->setTickType(QValueAxis::TicksDynamic);
  axisX_->setLabelFormat(QStringLiteral("%.0f"));
  axisX_->setGridLineVisible(false);
  axisX_->setMinorGridLineVisible(false);
  axisY_ = new QValueAxis();
  axisY_->setTickCount(valueTicks_);
  plotItem_ = new PlotItem(chart_);
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  axisX_->setVisible(false);
  axisY_->setVisible(false);

  for (std::size_t k = 0; k < 3; ++k) {
    colors_[k] = kInitialColors[k];
    // An area without points: the bar series' place in the chart and its legend marker.
    barTops_[k] = new QLineSeries();
    bars_[k] = new QAreaSeries(barTops_[k]);
    lines_[k] = new QLineSeries();
  }
  plotAreaConnection_ = QObject::connect(chart_, &QChart::plotAreaChanged, view,
                                         [this](const QRectF&) { OnPlotAreaChanged(); });
}

QtChartView::~QtChartView() {
  QObject::disconnect(plotAreaConnection_);
  if (widget_) {
    view_->SetOwner(nullptr);
    for (QAbstractSeries* series : chart_->series()) chart_->removeSeries(series);
  }
  for (std::size_t k = 0; k < 3; ++k) {
    delete bars_[k].data();
    delete lines_[k].data();
    delete barTops_[k].data();
  }
  if (widget_ && widget_->parent() == nullptr) delete widget_.data();
}

QChart* QtChartView::Chart() const { return widget_ ? chart_ : nullptr; }

void QtChartView::SetChartType(int type) { type_ = type == kLines ? kLines : kBars; }

void QtChartView::SetSeriesCount(int count) { seriesCount_ = Clamp(count, 1, 3); }
int QtChartView::SeriesCount() const { return seriesCount_; }

void QtChartView::SetRowCount(int rows) { rowCount_ = std::max(0, rows); }
int QtChartView::RowCount() const { return rowCount_; }

void QtChartView::SetLegendText(int series, const QString& text) {
  if (series >= 1 && series <= 3) legend_[static_cast<std::size_t>(series - 1)] = text;
}

void QtChartView::SetSeriesColor(int series, int red, int green, int blue) {
  if (series >= 1 && series <= 3) {
    colors_[static_cast<std::size_t>(series - 1)] =
        QColor(Clamp(red, 0, 255), Clamp(green, 0, 255), Clamp(blue, 0, 255));
  }
}

void QtChartView::SetCategoryAutoScale(bool on) { autoScale_ = on; }
void QtChartView::SetCategorySpacing(int rows) { spacing_ = std::max(1, rows); }

void QtChartView::SetPresentation(int value) { valueTicks_ = Clamp(value, 2, 20); }

void QtChartView::SetData(const ChartData& data) {
  if (!widget_) return;
  data_ = data;
  data_.rows = std::max(0, data_.rows);
  data_.columns = Clamp(data_.columns, 0, 3);
  if (data_.cells.size() <
      static_cast<std::size_t>(data_.rows) * static_cast<std::size_t>(data_.columns)) {
    data_.rows = 0;
  }
  SyncSeries();
  UpdateAxes();
  Redraw();
}

QString QtChartView::LegendText(int series) const {
  if (series < 1 || series > shownSeries_) return {};
  const auto k = static_cast<std::size_t>(series - 1);
  return shownType_ == kBars ? bars_[k]->name() : lines_[k]->name();
}

int QtChartView::DrawnCount(int series) const {
  if (series < 1 || series > shownSeries_) return 0;
  const auto k = static_cast<std::size_t>(series - 1);
  return static_cast<int>(plotItem_->Count(k));
}

int QtChartView::DoubtfulMarkCount(int series) const {
  if (series < 1 || series > shownSeries_) return 0;
  return static_cast<int>(plotItem_->DoubtfulCount(static_cast<std::size_t>(series - 1)));
}

int QtChartView::CategoryTickSpacing() const { return tickSpacing_; }

// Puts the series of the chart type and count in force into the chart, in order, and gives
// them their legend texts and colours.
void QtChartView::SyncSeries() {
  if (shownType_ != type_ || shownSeries_ != seriesCount_) {
    for (QAbstractSeries* series : chart_->series()) chart_->removeSeries(series);
    for (std::size_t k = 0; k < static_cast<std::size_t>(seriesCount_); ++k) {
      QAbstractSeries* series = type_ == kBars ? static_cast<QAbstractSeries*>(bars_[k].data())
                                               : static_cast<QAbstractSeries*>(lines_[k].data());
      chart_->addSeries(series);
      series->attachAxis(axisX_);
      series->attachAxis(axisY_);
    }
    shownType_ = type_;
    shownSeries_ = seriesCount_;
  }
  for (std::size_t k = 0; k < static_cast<std::size_t>(shownSeries_); ++k) {
    if (shownType_ == kBars) {
      bars_[k]->setName(legend_[k]);
      bars_[k]->setBrush(colors_[k]);
      bars_[k]->setPen(Qt::NoPen);
    } else {
      lines_[k]->setName(legend_[k]);
      lines_[k]->setPen(OutlinePen(colors_[k]));
    }
  }
}

void QtChartView::UpdateAxes() {
  const int rows = data_.rows;
  const int columns = std::min(data_.columns, shownSeries_);
  double low = 0.0;
  double high = 0.0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const double value = data_.At(row, column);
      if (!std::isfinite(value)) continue;
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
  std::tie(low_, high_) = RoundRange(low, high, valueTicks_);
  axisY_->setTickCount(valueTicks_);
  axisY_->setRange(low_, high_);

  if (rows > 0) {
    // While the range changes, keep the ticks few: the old interval over a much longer
    // range would make one tick per row.
    axisX_->setMinorTickCount(0);
    axisX_->setTickInterval(std::max(axisX_->max() - axisX_->min(), rows + 1.0));
    axisX_->setRange(0.5, rows + 0.5);
    UpdateCategoryTicks();
  }
  axisX_->setVisible(rows > 0);
  axisY_->setVisible(rows > 0);
}

// A tick every `spacing` rows. Where the row numbers would not fit side by side, only every
// k-th tick carries a label (the others are drawn as minor ticks), k as small as the labels'
// width allows.
void QtChartView::UpdateCategoryTicks() {
  const int rows = data_.rows;
  int spacing = spacing_;
  double anchor = 1.0;
  if (autoScale_) {
    spacing = rows <= 10 ? 1 : (rows <= 20 ? 2 : 5);
    anchor = 0.0;
  }
  const QFontMetricsF metrics(axisX_->labelsFont());
  // The widest row number, with the room Qt Charts keeps between labels.
  const double labelWidth = metrics.horizontalAdvance(QString::number(rows)) + 16.0;
  const double tickDistance = PlotArea().width() * spacing / rows;
  const int every =
      std::max(1, static_cast<int>(std::ceil(labelWidth / std::max(1.0, tickDistance))));
  axisX_->setTickAnchor(anchor);
  if (axisX_->minorTickCount() > every - 1) axisX_->setMinorTickCount(every - 1);
  axisX_->setTickInterval(static_cast<double>(spacing) * every);
  axisX_->setMinorTickCount(every - 1);
  tickSpacing_ = spacing;
}

QRectF QtChartView::PlotArea() const {
  const QRectF area = chart_->plotArea();
  if (area.width() >= 1.0) return area;
  // Not laid out yet: a guess from the widget, corrected when the plot area is known.
  return QRectF(60.0, 0.0, std::max(1, widget_->width() - 80), 1.0);
}

void QtChartView::OnPlotAreaChanged() {
  if (!widget_) return;
  plotItem_->Changed();
  if (data_.rows == 0) return;
  const QRectF area = PlotArea();
  if (area.left() == drawnLeft_ && area.width() == drawnWidth_) return;
  UpdateCategoryTicks();
  if (envelope_ || data_.rows > static_cast<int>(area.width())) Redraw();
}

// Groups the rows by the pixel column their point falls into, so that each group is drawn
// as one column of the picture.
void QtChartView::GroupRows() {
  const int rows = data_.rows;
  const double scale = drawnWidth_ / rows;
  const double origin = std::floor(drawnLeft_);
  groupStart_.clear();
  groupPixel_.clear();
  int current = -1;
  for (int row = 1; row <= rows; ++row) {
    const int pixel = static_cast<int>(std::floor(drawnLeft_ + (row - 0.5) * scale - origin));
    if (pixel != current) {
      groupStart_.push_back(row);
      groupPixel_.push_back(pixel);
      current = pixel;
    }
  }
  groupStart_.push_back(rows + 1);
}

// The category-axis value at a pixel offset from the left edge of the plot area's first
// pixel column.
double QtChartView::ValueAtPixel(double pixel) const {
  return 0.5 + (std::floor(drawnLeft_) + pixel - drawnLeft_) / drawnWidth_ * data_.rows;
}

// Hands the drawing of every shown series over: bars as rectangles, lines as points, row by
// row, or as the envelope of each pixel column when the rows outnumber the columns.
void QtChartView::Redraw() {
  const int rows = data_.rows;
  const int series = std::min(data_.columns, shownSeries_);
  const QRectF area = PlotArea();
  drawnLeft_ = area.left();
  drawnWidth_ = area.width();
  envelope_ = rows > static_cast<int>(drawnWidth_);
  if (envelope_) GroupRows();
  const bool bars = shownType_ == kBars;
  for (int k = 0; k < 3; ++k) {
    const auto index = static_cast<std::size_t>(k);
    std::vector<QRectF> rects;
    QPolygonF points;
    if (k < series && rows > 0) {
      if (!envelope_) {
        const double width = kBarGroupWidth / series;
        if (bars) rects.reserve(static_cast<std::size_t>(rows));
        if (!bars) points.reserve(rows);
        for (int row = 1; row <= rows; ++row) {
          const double value = data_.At(row - 1, k);
          if (bars) {
            const double left = row - kBarGroupWidth / 2 + k * width;
            rects.emplace_back(QPointF(left, std::min(0.0, value)),
                               QPointF(left + width, std::max(0.0, value)));
          } else {
            points << QPointF(row, value);
          }
        }
      } else {
        const std::size_t groups = groupPixel_.size();
        if (bars) rects.reserve(groups);
        if (!bars) points.reserve(static_cast<qsizetype>(groups) * 2);
        for (std::size_t group = 0; group < groups; ++group) {
          const int first = groupStart_[group];
          const int end = groupStart_[group + 1];
          int lowRow = first;
          int highRow = first;
          for (int row = first + 1; row < end; ++row) {
            const double value = data_.At(row - 1, k);
            if (value < data_.At(lowRow - 1, k)) lowRow = row;
            if (value > data_.At(highRow - 1, k)) highRow = row;
          }
          const double low = data_.At(lowRow - 1, k);
          const double high = data_.At(highRow - 1, k);
          const double pixel = groupPixel_[group];
          if (bars) {
            // A bar over the whole pixel column, from the smallest to the largest value.
            rects.emplace_back(
                QPointF(std::max(0.5, ValueAtPixel(pixel)), std::min(0.0, low)),
                QPointF(std::min(rows + 0.5, ValueAtPixel(pixel + 1.0)), std::max(0.0, high)));
          } else {
            // A stroke down the middle of the pixel column, in the order the values came.
            const double middle = ValueAtPixel(pixel + 0.5);
            if (lowRow == highRow) {
              points << QPointF(middle, low);
            } else if (lowRow < highRow) {
              points << QPointF(middle, low) << QPointF(middle, high);
            } else {
              points << QPointF(middle, high) << QPointF(middle, low);
            }
          }
        }
      }
    }
    // Every doubtful value gets its mark, also where the envelope draws a column of rows.
    QPolygonF marks;
    if (k < series && !data_.doubtful.empty()) {
      const double width = kBarGroupWidth / series;
      for (int row = 1; row <= rows; ++row) {
        if (!data_.IsDoubtful(row - 1, k)) continue;
        const double x = bars && !envelope_ ? row - kBarGroupWidth / 2 + (k + 0.5) * width : row;
        marks << QPointF(x, data_.At(row - 1, k));
      }
    }
    plotItem_->Set(index, std::move(rects), std::move(points), colors_[index], std::move(marks));
  }
  plotItem_->SetRange(axisX_->min(), axisX_->max(), low_, high_);
  plotItem_->Changed();
}

QString QtChartView::ToolTipAt(QPoint viewportPos) const {
  if (!widget_ || data_.rows <= 0 || shownSeries_ <= 0) return {};
  const int rows = data_.rows;
  const int series = std::min(data_.columns, shownSeries_);
  const QRectF area = chart_->plotArea();
  const QPointF at = chart_->mapFromScene(view_->mapToScene(viewportPos));
  if (series <= 0 || !area.contains(at) || !(high_ > low_)) return {};
  const double x =
      axisX_->min() + (at.x() - area.left()) / area.width() * (axisX_->max() - axisX_->min());
  auto pixelY = [&](double value) {
    return area.bottom() - (value - low_) / (high_ - low_) * area.height();
  };

  int firstRow = Clamp(static_cast<int>(std::lround(x)), 1, rows);
  int lastRow = firstRow;
  if (envelope_) {
    // The rows of the pixel column under the mouse and of its neighbours: the mouse is
    // only good to a pixel.
    const auto found = std::upper_bound(groupStart_.begin(), groupStart_.end() - 1, firstRow);
    const auto group = static_cast<std::ptrdiff_t>(found - groupStart_.begin()) - 1;
    const auto last = static_cast<std::ptrdiff_t>(groupStart_.size()) - 1;
    firstRow = groupStart_[static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, group - 1))];
    lastRow = groupStart_[static_cast<std::size_t>(std::min(last, group + 2))] - 1;
  }
  const bool bars = shownType_ == kBars;
  const double reach = bars ? kBarReach : kLineReach;
  double bestDistance = std::numeric_limits<double>::infinity();
  double bestOffset = 0.0;
  int bestRow = 0;
  int bestSeries = 0;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int k = 0; k < series; ++k) {
      if (bars && !envelope_) {
        const double width = kBarGroupWidth / series;
        const double left = row - kBarGroupWidth / 2 + k * width;
        if (x < left || x > left + width) continue;
      }
      const double value = data_.At(row - 1, k);
      const double valueY = pixelY(value);
      double distance = std::abs(at.y() - valueY);
      if (bars) {
        const double zeroY = pixelY(0.0);
        const double top = std::min(valueY, zeroY);
        const double bottom = std::max(valueY, zeroY);
        distance = at.y() < top ? top - at.y() : (at.y() > bottom ? at.y() - bottom : 0.0);
      }
      const double offset = std::abs(row - x);
      if (distance < bestDistance || (distance == bestDistance && offset < bestOffset)) {
        bestDistance = distance;
        bestOffset = offset;
        bestRow = row;
        bestSeries = k;
      }
    }
  }
  if (bestRow == 0 || bestDistance > reach) return {};
  QString tip = QStringLiteral("#%1  %2: %3")
                    .arg(bestRow)
                    .arg(LegendText(bestSeries + 1))
                    .arg(QString::number(data_.At(bestRow - 1, bestSeries), 'g', 6));
  if (data_.IsDoubtful(bestRow - 1, bestSeries)) tip += QStringLiteral(" (doubtful)");
  return tip;
}

}  // namespace kirav
