/*
 * Shows the tool tip that the toolTipAt source finds under the mouse. A tool tip event asks the
 * source first and falls back to the view's own handling. While a tip is up, each mouse move asks
 * again, so the tip follows the mouse across bars and points.
 */
#include "window/ChartWidget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace kirav {

ChartWidget::ChartWidget(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
  // Without tracking, moves arrive only while a button is pressed.
  setMouseTracking(true);
}

void ChartWidget::SetToolTipSource(std::function<QString(QPoint)> toolTipAt) {
  toolTipAt_ = std::move(toolTipAt);
}

bool ChartWidget::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && toolTipAt_) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt_(help->pos());
    if (!text.isEmpty()) {
      QToolTip::showText(help->globalPos(), text, viewport());
      return true;
    }
  }
  return QChartView::viewportEvent(event);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
  QChartView::mouseMoveEvent(event);
  // Only a tip already on screen is refreshed; a new one waits for the next tool tip event.
  if (!toolTipAt_ || !QToolTip::isVisible()) return;
  const QString text = toolTipAt_(event->position().toPoint());
  const QPoint global = event->globalPosition().toPoint();
  if (!text.isEmpty()) {
    QToolTip::showText(global, text, viewport());
  } else if (!toolTip().isEmpty()) {
    QToolTip::showText(global, toolTip(), this);
  } else {
    QToolTip::hideText();
  }
}

}  // namespace kirav
