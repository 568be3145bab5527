#include "window/QtChartView.h"

// Placeholder until the chart is built: an empty widget that remembers its counts.
namespace kirav {

QtChartView::QtChartView(QWidget* parent) : widget_(new QWidget(parent)) {}
QtChartView::~QtChartView() = default;

void QtChartView::SetChartType(int) {}
void QtChartView::SetSeriesCount(int count) { seriesCount_ = count; }
int QtChartView::SeriesCount() const { return seriesCount_; }
void QtChartView::SetRowCount(int rows) { rowCount_ = rows; }
int QtChartView::RowCount() const { return rowCount_; }
void QtChartView::SetLegendText(int, const QString&) {}
void QtChartView::SetSeriesColor(int, int, int, int) {}
void QtChartView::SetCategoryAutoScale(bool) {}
void QtChartView::SetCategorySpacing(int) {}
void QtChartView::SetPresentation(int) {}
void QtChartView::SetData(const ChartData&) {}

}  // namespace kirav
