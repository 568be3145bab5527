#include "window/QtChartView.h"

#include <QAreaSeries>
#include <QChart>
#include <QFontMetricsF>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QPolygonF>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <vector>

#include "window/ChartToolTip.h"
#include "window/ChartWidget.h"
#include "window/PlotItem.h"

namespace kirav {
namespace {

// Series colours before any plot sets them.
const std::array<QColor, 3> kInitialColors{QColor(32, 159, 223), QColor(153, 202, 83),
                                           QColor(246, 166, 37)};

QPen OutlinePen(const QColor& color) {
  QPen pen(color);
  pen.setWidth(1);
  pen.setCosmetic(true);
  return pen;
}

}  // namespace

QtChartView::QtChartView(QWidget* parent) {
  chart_ = new QChart();
  chart_->legend()->setVisible(true);
  chart_->legend()->setAlignment(Qt::AlignTop);
  chart_->setMargins(QMargins(4, 4, 4, 4));
  auto* view = new ChartWidget(chart_, parent);
  view->SetToolTipSource([this](QPoint pos) { return ToolTipAt(pos); });
  view_ = view;
  widget_ = view;

  axisX_ = new QValueAxis();
  axisX_->setTickType(QValueAxis::TicksDynamic);
  axisX_->setLabelFormat(QStringLiteral("%.0f"));
  axisX_->setGridLineVisible(false);
  axisX_->setMinorGridLineVisible(false);
  axisY_ = new QValueAxis();
  axisY_->setTickCount(plot_.valueTicks);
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
    view_->SetToolTipSource({});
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

int QtChartView::ShownSeries() const {
  return std::min(shownSeries_, static_cast<int>(plot_.series.size()));
}

void QtChartView::Draw(const PlotDescription& plot) {
  if (!widget_) return;
  if (drawn_ && plot == plot_) return;
  drawn_ = true;
  plot_ = plot;
  plot_.rows = std::max(0, plot_.rows);
  if (plot_.series.size() > 3) plot_.series.resize(3);
  if (plot_.series.empty()) plot_.series.resize(1);
  for (const PlotSeries& series : plot_.series) {
    if (series.values.size() < static_cast<std::size_t>(plot_.rows)) plot_.rows = 0;
  }
  for (std::size_t k = 0; k < plot_.series.size(); ++k) {
    if (plot_.series[k].color) colors_[k] = *plot_.series[k].color;
  }
  SyncSeries();
  UpdateAxes();
  Redraw();
}

QString QtChartView::LegendText(int series) const {
  if (series < 1 || series > shownSeries_) return {};
  const auto k = static_cast<std::size_t>(series - 1);
  return shownKind_ == PlotKind::kBars ? bars_[k]->name() : lines_[k]->name();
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

// Puts the series of the chart type and count in force into the chart, in order, and gives
// them their legend texts and colours.
void QtChartView::SyncSeries() {
  const int count = static_cast<int>(plot_.series.size());
  if (shownKind_ != plot_.kind || shownSeries_ != count) {
    for (QAbstractSeries* series : chart_->series()) chart_->removeSeries(series);
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
      QAbstractSeries* series = plot_.kind == PlotKind::kBars
                                    ? static_cast<QAbstractSeries*>(bars_[k].data())
                                    : static_cast<QAbstractSeries*>(lines_[k].data());
      chart_->addSeries(series);
      series->attachAxis(axisX_);
      series->attachAxis(axisY_);
    }
    shownKind_ = plot_.kind;
    shownSeries_ = count;
  }
  for (std::size_t k = 0; k < static_cast<std::size_t>(shownSeries_); ++k) {
    const QString& legend = plot_.series[k].legend;
    if (shownKind_ == PlotKind::kBars) {
      bars_[k]->setName(legend);
      bars_[k]->setBrush(colors_[k]);
      bars_[k]->setPen(Qt::NoPen);
    } else {
      lines_[k]->setName(legend);
      lines_[k]->setPen(OutlinePen(colors_[k]));
    }
  }
}

void QtChartView::UpdateAxes() {
  const int rows = plot_.rows;
  double low = 0.0;
  double high = 0.0;
  for (int k = 0; k < ShownSeries(); ++k) {
    const std::vector<double>& values = plot_.series[static_cast<std::size_t>(k)].values;
    for (int row = 0; row < rows; ++row) {
      const double value = values[static_cast<std::size_t>(row)];
      if (!std::isfinite(value)) continue;
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
  const int ticks = std::clamp(plot_.valueTicks, 2, 20);
  values_ = RoundRange(low, high, ticks);
  axisY_->setTickCount(ticks);
  axisY_->setRange(values_.low, values_.high);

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
  const int rows = plot_.rows;
  int spacing = std::max(1, plot_.categorySpacing);
  double anchor = 1.0;
  if (plot_.categorySpacing <= 0) {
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
  if (plot_.rows == 0) return;
  const QRectF area = PlotArea();
  if (area.left() == drawnLeft_ && area.width() == drawnWidth_) return;
  UpdateCategoryTicks();
  if (envelope_ || plot_.rows > static_cast<int>(area.width())) Redraw();
}

// Hands the drawing of every shown series over: bars as rectangles, lines as points, row by
// row, or as the envelope of each pixel column when the rows outnumber the columns.
void QtChartView::Redraw() {
  const int rows = plot_.rows;
  const int series = ShownSeries();
  const QRectF area = PlotArea();
  drawnLeft_ = area.left();
  drawnWidth_ = area.width();
  envelope_ = rows > static_cast<int>(drawnWidth_);
  groups_ = envelope_ ? GroupRowsByPixel(rows, drawnLeft_, drawnWidth_) : PixelGroups{};
  const bool bars = shownKind_ == PlotKind::kBars;
  auto axisAt = [&](double pixel) {
    return AxisValueAtPixel(pixel, drawnLeft_, drawnWidth_, rows);
  };
  for (int k = 0; k < 3; ++k) {
    const auto index = static_cast<std::size_t>(k);
    std::vector<QRectF> rects;
    QPolygonF points;
    QPolygonF marks;
    if (k < series && rows > 0) {
      const PlotSeries& plotted = plot_.series[index];
      auto value = [&plotted](int row) {
        return plotted.values[static_cast<std::size_t>(row - 1)];
      };
      if (!envelope_) {
        if (bars) rects.reserve(static_cast<std::size_t>(rows));
        if (!bars) points.reserve(rows);
        for (int row = 1; row <= rows; ++row) {
          if (bars) {
            if (std::isnan(value(row))) continue;  // a gap
            const BarPlace place = PlaceOfBar(row, k, series);
            rects.emplace_back(QPointF(place.left, std::min(0.0, value(row))),
                               QPointF(place.right, std::max(0.0, value(row))));
          } else {
            points << QPointF(row, value(row));
          }
        }
      } else {
        const std::size_t count = groups_.pixel.size();
        if (bars) rects.reserve(count);
        if (!bars) points.reserve(static_cast<qsizetype>(count) * 2);
        for (std::size_t group = 0; group < count; ++group) {
          const Envelope envelope =
              EnvelopeOf(value, groups_.start[group], groups_.start[group + 1]);
          const double low = value(envelope.lowRow);
          const double high = value(envelope.highRow);
          const double pixel = groups_.pixel[group];
          if (std::isnan(low)) {
            // A column of gaps: a line breaks there, and no bar stands.
            if (!bars) points << QPointF(axisAt(pixel + 0.5), low);
            continue;
          }
          if (bars) {
            // A bar over the whole pixel column, from the smallest to the largest value.
            rects.emplace_back(
                QPointF(std::max(0.5, axisAt(pixel)), std::min(0.0, low)),
                QPointF(std::min(rows + 0.5, axisAt(pixel + 1.0)), std::max(0.0, high)));
          } else {
            // A stroke down the middle of the pixel column, in the order the values came.
            const double middle = axisAt(pixel + 0.5);
            if (envelope.lowRow == envelope.highRow) {
              points << QPointF(middle, low);
            } else if (envelope.lowRow < envelope.highRow) {
              points << QPointF(middle, low) << QPointF(middle, high);
            } else {
              points << QPointF(middle, high) << QPointF(middle, low);
            }
          }
        }
      }
      // Every doubtful value gets its mark, also where the envelope draws a column of rows.
      if (!plotted.doubtful.empty()) {
        for (int row = 1; row <= rows; ++row) {
          if (!plotted.IsDoubtful(static_cast<std::size_t>(row - 1))) continue;
          const double x = bars && !envelope_ ? PlaceOfBar(row, k, series).Middle() : row;
          marks << QPointF(x, value(row));
        }
      }
    }
    plotItem_->Set(index, std::move(rects), std::move(points), colors_[index], std::move(marks));
  }
  plotItem_->SetRange(axisX_->min(), axisX_->max(), values_.low, values_.high);
  plotItem_->Changed();
}

QString QtChartView::ToolTipAt(QPoint viewportPos) const {
  const int series = ShownSeries();
  if (!widget_ || plot_.rows <= 0 || series <= 0) return {};
  const QRectF area = chart_->plotArea();
  const QPointF at = chart_->mapFromScene(view_->mapToScene(viewportPos));
  if (!area.contains(at)) return {};
  const double x =
      axisX_->min() + (at.x() - area.left()) / area.width() * (axisX_->max() - axisX_->min());
  HitScene scene;
  scene.rows = plot_.rows;
  scene.seriesCount = series;
  scene.bars = shownKind_ == PlotKind::kBars;
  scene.groups = envelope_ ? &groups_ : nullptr;
  scene.value = [this](int row, int k) {
    return plot_.series[static_cast<std::size_t>(k)].values[static_cast<std::size_t>(row - 1)];
  };
  scene.low = values_.low;
  scene.high = values_.high;
  scene.top = area.top();
  scene.bottom = area.bottom();
  const std::optional<Hit> hit = HitAt(scene, x, at.y());
  if (!hit) return {};
  return ChartToolTipText(hit->row, plot_.series[static_cast<std::size_t>(hit->series)]);
}

}  // namespace kirav
