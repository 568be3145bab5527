#pragma once
// The controls of the main window's central area, made and laid out as the operator sees them:
// the beacon text box, the telemetry frame with the channel rows, the chart frame with the
// chart and the bars box, the capture button, status line, record counter and scroll bar, and
// the capture surface over them all. Each has its object name ("beaconText", "barsBox", ...).
// What the controls do is wired by the window.
#include <functional>
#include <memory>

#include "window/ChannelRows.h"
#include "window/ChartView.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QScrollBar;
class QWidget;

namespace kirav {

class BeaconTextEdit;
class CaptureSurface;

struct WindowControls {
  QWidget* contentArea = nullptr;
  BeaconTextEdit* beaconText = nullptr;
  QGroupBox* telemetryFrame = nullptr;
  QGroupBox* chartFrame = nullptr;
  std::unique_ptr<ChannelRows> rows;
  std::unique_ptr<ChartView> chart;
  QCheckBox* barsBox = nullptr;
  QPushButton* captureButton = nullptr;
  QLineEdit* statusLine = nullptr;
  QLineEdit* recordCounter = nullptr;
  QScrollBar* recordScroll = nullptr;
  CaptureSurface* captureSurface = nullptr;
};

// Makes the controls as the window's central widget; the chart comes from makeChart, given the
// frame it goes in.
WindowControls BuildWindowControls(
    QMainWindow& window, const std::function<std::unique_ptr<ChartView>(QWidget*)>& makeChart);

}  // namespace kirav
