#pragma once
// The chart of the main window, drawn with Qt Charts.
//
// Qt Charts gives the axes, the legend and the layout; bars and lines are painted straight
// into the plot area, each series keeping an (empty) area or line series for its place in
// the legend. The series, the painter and both axes are made once and kept; a plot only
// replaces what they draw.
// When the rows outnumber the plot's pixel columns the chart draws the envelope of the data
// (smallest and largest value of every pixel column), so the picture matches the whole
// table while Data() keeps every row.
#include <QAreaSeries>
#include <QColor>
#include <QLineSeries>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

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

  void SetChartType(int type) override;
  void SetSeriesCount(int count) override;
  int SeriesCount() const override;
  void SetRowCount(int rows) override;
  int RowCount() const override;
  void SetLegendText(int series, const QString& text) override;
  void SetSeriesColor(int series, int red, int green, int blue) override;
  void SetCategoryAutoScale(bool on) override;
  void SetCategorySpacing(int rows) override;
  // The fixed presentation setting is the tick count of the value axis: the axis is divided
  // into value - 1 equal steps of a round size (1, 2, 2.5 or 5 times a power of ten), from
  // a multiple of the step at or below the smallest value (or 0) to the largest (or 0).
  void SetPresentation(int value) override;
  void SetData(const ChartData& data) override;

  // What the chart shows, for the window's tests and the tool tips.
  QChart* Chart() const;
  int Type() const { return type_; }
  const ChartData& Data() const { return data_; }
  // Legend text of shown series n (from 1), empty when that series is not shown.
  QString LegendText(int series) const;
  // True when the last drawing was an envelope of pixel columns rather than row by row.
  bool DrawsEnvelope() const { return envelope_; }
  // Number of bars or line points drawn for shown series n (from 1).
  int DrawnCount(int series) const;
  // Number of doubtful values marked for shown series n (from 1).
  int DoubtfulMarkCount(int series) const;
  // Rows between two ticks of the category axis.
  int CategoryTickSpacing() const;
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
  void GroupRows();
  double ValueAtPixel(double pixel) const;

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

  // Settings as last given.
  int type_ = kBars;
  int seriesCount_ = 1;
  int rowCount_ = 0;
  std::array<QString, 3> legend_;
  std::array<QColor, 3> colors_;
  bool autoScale_ = true;
  int spacing_ = 1;
  int valueTicks_ = 5;

  // What is drawn.
  int shownType_ = 0;
  int shownSeries_ = 0;
  ChartData data_;
  int tickSpacing_ = 1;
  double low_ = 0.0;
  double high_ = 1.0;
  bool envelope_ = false;
  // The plot area the points were made for, and in envelope drawing the first row of
  // every pixel column (with one past the last row at the end) and the column's pixel.
  double drawnLeft_ = 0.0;
  double drawnWidth_ = 0.0;
  std::vector<int> groupStart_;
  std::vector<int> groupPixel_;
};

}  // namespace kirav
