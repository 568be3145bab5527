#pragma once
// The chart of the main window, drawn with Qt Charts.
#include <QWidget>

#include "window/ChartView.h"

namespace kirav {

class QtChartView final : public ChartView {
 public:
  explicit QtChartView(QWidget* parent);
  ~QtChartView() override;

  // The widget to place in the window (MSChart2's place).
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
  void SetPresentation(int value) override;
  void SetData(const ChartData& data) override;

 private:
  QWidget* widget_;
  int seriesCount_ = 1;
  int rowCount_ = 0;
};

}  // namespace kirav
