#pragma once
// The view of the chart: shows the tool tip of the bar or point under the mouse, and the
// widget's own tool tip elsewhere.
#include <QChartView>
#include <QString>
#include <functional>

namespace kirav {

class ChartWidget final : public QChartView {
 public:
  // `toolTipAt` gives the tool tip for a position in the viewport, empty where there is none.
  ChartWidget(QChart* chart, QWidget* parent);
  void SetToolTipSource(std::function<QString(QPoint)> toolTipAt);

 protected:
  bool viewportEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::function<QString(QPoint)> toolTipAt_;
};

}  // namespace kirav
