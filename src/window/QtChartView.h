#pragma once
// The chart of the main window, drawn with Qt Charts.
//
// Qt Charts gives the axes, the legend and the layout; bars and lines are painted straight
// into the plot area (PlotItem), each series keeping an (empty) area or line series for its
// place in the legend. The series, the painter and both axes are made once and kept; a plot
// only replaces what they draw, and drawing the same description again does nothing.
// When the rows outnumber the plot's pixel columns the chart draws the envelope of the data
// (smallest and largest value of every pixel column), so the picture matches the whole
// table while Plot() keeps every row. The geometry is in ChartGeometry.h.
#include <QAreaSeries>
#include <QColor>
#include <QLineSeries>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "window/ChartGeometry.h"
#include "window/ChartView.h"

class QChart;
class QValueAxis;

namespace kirav {

class PlotItem;
class ChartWidget;

class QtChartView final : public ChartView {
 public:
  explicit QtChartView(QWidget* parent);
  ~QtChartView() override;
  QtChartView(const QtChartView&) = delete;
  QtChartView& operator=(const QtChartView&) = delete;

  // The widget to place in the window (the place of the window's "chart").
  QWidget* Widget() const { return widget_; }

  void Draw(const PlotDescription& plot) override;

  // What the chart shows, for the window's tests and the tool tips.
  QChart* Chart() const;
  const PlotDescription& Plot() const { return plot_; }
  // Legend text of shown series n (from 1), empty when that series is not shown.
  QString LegendText(int series) const;
  // True when the last drawing was an envelope of pixel columns rather than row by row.
  bool DrawsEnvelope() const { return envelope_; }
  // Number of bars or line points drawn for shown series n (from 1).
  int DrawnCount(int series) const;
  // Number of doubtful values marked for shown series n (from 1).
  int DoubtfulMarkCount(int series) const;
  // Rows between two ticks of the category axis.
  int CategoryTickSpacing() const { return tickSpacing_; }
  // The tool tip for a position in the chart widget's viewport: record number, legend text
  // and value of the bar or line point under it, or empty when there is none.
  QString ToolTipAt(QPoint viewportPos) const;

 private:
  void SyncSeries();
  void UpdateAxes();
  void UpdateCategoryTicks();
  void Redraw();
  QRectF PlotArea() const;
  void OnPlotAreaChanged();
  int ShownSeries() const;

  QPointer<QWidget> widget_;
  ChartWidget* view_ = nullptr;  // the same widget; used only while widget_ lives
  QChart* chart_ = nullptr;
  QValueAxis* axisX_ = nullptr;
  QValueAxis* axisY_ = nullptr;
  PlotItem* plotItem_ = nullptr;  // a child of the chart
  // Made once and kept; only the series of the chart type and count in force are in the
  // chart. Guarded, since the chart deletes the series it holds when the window closes.
  std::array<QPointer<QLineSeries>, 3> barTops_;
  std::array<QPointer<QAreaSeries>, 3> bars_;
  std::array<QPointer<QLineSeries>, 3> lines_;
  QMetaObject::Connection plotAreaConnection_;
  // A series keeps its colour until a plot gives it another.
  std::array<QColor, 3> colors_;

  // What is drawn.
  PlotDescription plot_;
  bool drawn_ = false;
  PlotKind shownKind_ = PlotKind::kBars;
  int shownSeries_ = 0;
  int tickSpacing_ = 1;
  AxisRange values_;
  bool envelope_ = false;
  // The plot area the points were made for, and in envelope drawing the rows' pixel columns.
  double drawnLeft_ = 0.0;
  double drawnWidth_ = 0.0;
  PixelGroups groups_;
};

}  // namespace kirav
