/*
 * Builds the main window's central area as one fixed-size widget and lays every control out on it
 * at fixed places, all given in the same units as kInnerWidth and kInnerHeight and passed through
 * Px. Place gives each control its object name and rectangle, and SetColors sets its palette. The
 * chart comes from the caller's factory and is shown only when it is a QtChartView with a widget
 * of its own. The plain controls are owned by their Qt parents under the window; the channel rows
 * and the chart are handed back in the returned struct.
 */
#include "window/WindowControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>

#include "files/WindowCapture.h"
#include "window/BeaconTextEdit.h"
#include "window/Fonts.h"
#include "window/QtChartView.h"

namespace kirav {
namespace {

// The central area's size, in twips as the controls' places below.
constexpr int kInnerWidth = 10035;
constexpr int kInnerHeight = 8610;

// The object name set here is what lookups by name such as findChild rely on.
void Place(QWidget* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

// Text and WindowText are both set because text-editing widgets paint their text with one role and
// check boxes with the other.
void SetColors(QWidget* widget, QPalette::ColorRole backgroundRole, const QColor& background,
               const QColor& text) {
  QPalette palette = widget->palette();
  palette.setColor(backgroundRole, background);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::WindowText, text);
  widget->setPalette(palette);
}

}  // namespace

WindowControls BuildWindowControls(
    QMainWindow& window, const std::function<std::unique_ptr<ChartView>(QWidget*)>& makeChart) {
  WindowControls c;
  const QPalette palette = window.palette();

  c.contentArea = new QWidget(&window);
  c.contentArea->setObjectName(QStringLiteral("contentArea"));
  c.contentArea->setFixedSize(Px(kInnerWidth), Px(kInnerHeight));
  window.setCentralWidget(c.contentArea);

  const QFont small = SansFont(8.25);
  const QColor buttonFace = palette.color(QPalette::Button);

  c.beaconText = new BeaconTextEdit(c.contentArea);
  Place(c.beaconText, "beaconText", 120, 0, 9855, 1335);
  c.beaconText->setFont(MonoFont(9));
  c.beaconText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetColors(c.beaconText, QPalette::Base, QColor(240, 240, 240), palette.color(QPalette::Text));
  // A scroll area takes drops on its viewport, so turning drops off only on the widget would still
  // let them through.
  c.beaconText->setAcceptDrops(false);
  c.beaconText->viewport()->setAcceptDrops(false);

  c.telemetryFrame = new QGroupBox(QStringLiteral("Telemetry"), c.contentArea);
  Place(c.telemetryFrame, "telemetryFrame", 120, 1440, 9855, 2175);
  c.telemetryFrame->setFont(SansFont(8.25, true));
  c.rows = std::make_unique<ChannelRows>(c.telemetryFrame);

  c.chartFrame = new QGroupBox(c.contentArea);
  Place(c.chartFrame, "chartFrame", 120, 3720, 9855, 4335);
  c.chart = makeChart(c.chartFrame);
  QWidget* chartWidget = nullptr;
  if (auto* qtChart = dynamic_cast<QtChartView*>(c.chart.get())) chartWidget = qtChart->Widget();
  // A chart without a widget of its own (a test's fake) gets an empty stand-in in its place.
  if (chartWidget == nullptr) chartWidget = new QWidget(c.chartFrame);
  // Moves the chart's widget, wherever it was made, under the chart frame so the frame owns and
  // clips it.
  chartWidget->setParent(c.chartFrame);
  // Leaves a margin of 120 on three sides of the frame: 120 + 9615 = 9735, which is 9855 - 120,
  // and 240 + 3975 = 4215, which is 4335 - 120.
  Place(chartWidget, "chart", 120, 240, 9615, 3975);
  chartWidget->setToolTip(QStringLiteral("graphical value"));

  c.barsBox = new QCheckBox(QStringLiteral("B"), c.chartFrame);
  // The right edge, 9360 + 375 = 9735, and the bottom, 3960 + 255 = 4215, are exactly the chart's,
  // so the box sits in the chart's corner.
  Place(c.barsBox, "barsBox", 9360, 3960, 375, 255);
  c.barsBox->setFont(small);
  // Without its own filled background, the chart would show through behind the box's text.
  c.barsBox->setAutoFillBackground(true);
  SetColors(c.barsBox, QPalette::Window, QColor(240, 240, 240),
            palette.color(QPalette::WindowText));
  c.barsBox->setStyleSheet(QStringLiteral("QCheckBox { spacing: 1px; }"));
  c.barsBox->setChecked(true);
  c.barsBox->raise();  // over the chart's lower right corner

  c.captureButton = new QPushButton(QStringLiteral("S"), c.contentArea);
  Place(c.captureButton, "captureButton", 120, 8160, 495, 255);
  c.captureButton->setFont(small);

  c.statusLine = new QLineEdit(c.contentArea);
  Place(c.statusLine, "statusLine", 720, 8160, 6495, 255);
  c.statusLine->setFont(small);
  c.statusLine->setFrame(false);
  // Frameless, with the button face as its base, the status line blends into the window; its text
  // is gray.
  SetColors(c.statusLine, QPalette::Base, buttonFace, QColor(128, 128, 128));

  c.recordCounter = new QLineEdit(c.contentArea);
  // Wide enough for the largest count, "#32767 / 32767".
  Place(c.recordCounter, "recordCounter", 7260, 8160, 1590, 285);
  c.recordCounter->setFont(small);
  c.recordCounter->setFrame(false);
  c.recordCounter->setReadOnly(true);
  c.recordCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetColors(c.recordCounter, QPalette::Base, buttonFace,
            QApplication::palette("QMenu").color(QPalette::WindowText));

  c.recordScroll = new QScrollBar(Qt::Horizontal, c.contentArea);
  // Ends at 8880 + 1095 = 9975, the same right edge as the frames above it (120 + 9855).
  Place(c.recordScroll, "recordScroll", 8880, 8160, 1095, 375);

  c.captureSurface = new CaptureSurface(c.contentArea);
  // Its left edge, 10680, lies past the content area's width of 10035.
  Place(c.captureSurface, "captureSurface", 10680, 360, 855, 495);
  return c;
}

}  // namespace kirav
