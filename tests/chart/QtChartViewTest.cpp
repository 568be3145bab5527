// The Qt Charts chart, drawn offscreen at the size it has in the main window: visible bars
// and lines at any row count, the envelope of many rows, colours, legends and tool tips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QHelpEvent>
#include <QImage>
#include <QPixmap>
#include <QToolTip>
#include <cmath>
#include <functional>
#include <limits>

#include "window/DoubtColor.h"
#include "window/PlotDescription.h"
#include "window/QtChartView.h"

namespace kirav {
namespace {

// The chart's size in the window, in pixels.
constexpr int kWidth = 641;
constexpr int kHeight = 265;

const QColor kBlue(70, 130, 180);
const QColor kGreen(34, 139, 34);
const QColor kMaroon(176, 48, 96);

// `columns` series of `rows` rows in blue, green and maroon, their values read as channel
// 14's (two decimals).
PlotDescription Table(int rows, int columns,
                      const std::function<double(int row, int column)>& value) {
  PlotDescription plot;
  plot.rows = rows;
  plot.categorySpacing = rows <= 40 ? 0 : static_cast<int>(std::nearbyint(rows / 40.0));
  const QColor colors[] = {kBlue, kGreen, kMaroon};
  for (int column = 1; column <= columns; ++column) {
    PlotSeries& series = plot.series.emplace_back();
    series.color = colors[column - 1];
    series.channel = 14;
    for (int row = 1; row <= rows; ++row) series.values.push_back(value(row, column));
  }
  return plot;
}

const char* Name(PlotKind kind) { return kind == PlotKind::kBars ? "bars" : "lines"; }

class QtChart : public ::testing::Test {
 protected:
  QtChart() {
    view_.Widget()->resize(kWidth, kHeight);
    view_.Widget()->show();
    QApplication::processEvents();
  }

  // Draws the table as bars or lines with these legends.
  void Plot(PlotKind kind, PlotDescription plot, std::initializer_list<QString> legends) {
    plot.kind = kind;
    std::size_t series = 0;
    for (const QString& legend : legends) plot.series[series++].legend = legend;
    view_.Draw(plot);
    QApplication::processEvents();
  }

  QRect PlotRect() const {
    auto* chartView = static_cast<QChartView*>(view_.Widget());
    QChart* chart = view_.Chart();
    return chartView->mapFromScene(chart->mapToScene(chart->plotArea())).boundingRect();
  }

  // The plot area's pixel columns that show `color` somewhere, and its pixel count.
  struct Coverage {
    int columns = 0;
    int pixels = 0;
  };
  Coverage CoverageOf(const QColor& color, const QRect& within) const {
    const QImage image = view_.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect rect = within.intersected(image.rect());
    Coverage coverage;
    for (int x = rect.left(); x <= rect.right(); ++x) {
      bool any = false;
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        if (image.pixel(x, y) == color.rgb()) {
          any = true;
          ++coverage.pixels;
        }
      }
      coverage.columns += any ? 1 : 0;
    }
    return coverage;
  }
  Coverage CoverageOf(const QColor& color) const { return CoverageOf(color, PlotRect()); }

  // The viewport position of a value at a row.
  QPoint PositionOf(double row, double value) const {
    auto* chartView = static_cast<QChartView*>(view_.Widget());
    QChart* chart = view_.Chart();
    return chartView->mapFromScene(chart->mapToScene(chart->mapToPosition(QPointF(row, value))));
  }

  QtChartView view_{nullptr};
};

TEST_F(QtChart, StartsEmpty) { EXPECT_TRUE(view_.Chart()->series().isEmpty()); }

TEST_F(QtChart, BarsAndLinesStayVisibleAtEveryRowCount) {
  for (PlotKind type : {PlotKind::kBars, PlotKind::kLines}) {
    for (int rows : {10, 300, 1000, 32767}) {
      SCOPED_TRACE(testing::Message() << Name(type) << ", rows " << rows);
      Plot(type, Table(rows, 1, [](int row, int) { return 2.0 + std::sin(row / 7.0); }),
           {"Battery Volt"});
      const QRect plot = PlotRect();
      ASSERT_GT(plot.width(), 400);
      const Coverage coverage = CoverageOf(kBlue);
      // Every value lies well above 0, so the line crosses every pixel column and the bars
      // (with their gaps while they are wider than a pixel) most of them.
      EXPECT_GE(coverage.columns, plot.width() * (type == PlotKind::kBars ? 3 : 9) / 10);
      if (type == PlotKind::kBars) {
        EXPECT_GE(coverage.pixels, plot.width() * plot.height() / 4);
      }
      EXPECT_EQ(view_.Plot().rows, rows);
    }
  }
}

TEST_F(QtChart, DrawsTheEnvelopeWhenRowsOutnumberPixelColumns) {
  // One spike among flat rows: the envelope must keep it.
  const int spike = 20000;
  const PlotDescription data =
      Table(32767, 1, [](int row, int) { return row == spike ? 100.0 : 1.0; });
  for (PlotKind type : {PlotKind::kBars, PlotKind::kLines}) {
    SCOPED_TRACE(Name(type));
    Plot(type, data, {"Batt Temp 1"});
    EXPECT_TRUE(view_.DrawsEnvelope());
    EXPECT_LE(view_.DrawnCount(1), 2 * (PlotRect().width() + 1));
    EXPECT_EQ(view_.Plot().rows, 32767);
    EXPECT_EQ(view_.Plot().series[0].values[spike - 1], 100.0);
    // The spike's pixel column shows colour near the top of the plot.
    const QPoint top = PositionOf(spike, 95.0);
    EXPECT_GT(CoverageOf(kBlue, QRect(top.x() - 2, top.y() - 2, 5, 5)).pixels, 0);
  }
  Plot(PlotKind::kBars, Table(100, 1, [](int, int) { return 1.0; }), {"Batt Temp 1"});
  EXPECT_FALSE(view_.DrawsEnvelope());
  EXPECT_EQ(view_.DrawnCount(1), 100);
}

TEST_F(QtChart, ThreeSeriesShowTheirColoursAndLegends) {
  for (PlotKind type : {PlotKind::kBars, PlotKind::kLines}) {
    SCOPED_TRACE(Name(type));
    Plot(type, Table(60, 3, [](int row, int column) { return column * 10.0 + row % 5; }),
         {"Gyro X", "Gyro Y", "Gyro Z"});
    ASSERT_EQ(view_.Chart()->series().size(), 3);
    EXPECT_EQ(view_.LegendText(1), "Gyro X");
    EXPECT_EQ(view_.LegendText(3), "Gyro Z");
    for (const QColor& color : {kBlue, kGreen, kMaroon}) {
      // Side by side, each series' bars take a third of the row's bar group.
      EXPECT_GT(CoverageOf(color).columns, PlotRect().width() / (type == PlotKind::kBars ? 5 : 2))
          << color.name().toStdString();
    }
  }
  // A single-channel plot afterwards shows one series and keeps series 1's colour.
  PlotDescription single = Table(60, 1, [](int, int) { return 3.0; });
  single.series[0].color.reset();
  Plot(PlotKind::kLines, single, {"Gyro Y"});
  ASSERT_EQ(view_.Chart()->series().size(), 1);
  EXPECT_EQ(view_.LegendText(1), "Gyro Y");
  EXPECT_EQ(view_.LegendText(2), "");
  EXPECT_GT(CoverageOf(kBlue).columns, PlotRect().width() / 2);
  EXPECT_EQ(CoverageOf(kGreen).pixels, 0);
}

TEST_F(QtChart, AnEmptyTableShowsNoData) {
  Plot(PlotKind::kBars, Table(50, 1, [](int, int) { return 5.0; }), {"Reg 5V Temp 2"});
  ASSERT_GT(CoverageOf(kBlue).pixels, 0);
  Plot(PlotKind::kBars, Table(0, 1, [](int, int) { return 0.0; }), {"Reg 5V Temp 2"});
  EXPECT_EQ(view_.Plot().rows, 0);
  EXPECT_EQ(view_.DrawnCount(1), 0);
  EXPECT_EQ(CoverageOf(kBlue, view_.Widget()->rect()).columns <= 20, true)  // the legend marker
      << "data still drawn";
}

TEST_F(QtChart, CategoryTicksFollowTheSpacing) {
  Plot(PlotKind::kBars, Table(180, 1, [](int, int) { return 1.0; }), {"Battery Volt"});
  EXPECT_EQ(view_.CategoryTickSpacing(), 4);
  PlotDescription respaced = view_.Plot();
  respaced.categorySpacing = 7;
  view_.Draw(respaced);
  EXPECT_EQ(view_.CategoryTickSpacing(), 7);
  // From few rows to the most and back: the spacing of one plot never meets the range of
  // the other (one tick per row over 32,767 rows takes minutes).
  struct Case {
    int rows;
    int spacing;
  };
  for (const Case& c : {Case{10, 1}, Case{32767, 819}, Case{10, 1}, Case{32767, 819}}) {
    Plot(PlotKind::kLines, Table(c.rows, 1, [](int, int) { return 1.0; }), {"Battery Volt"});
    EXPECT_EQ(view_.CategoryTickSpacing(), c.spacing);
  }
}

// Rows whose record does not carry the plotted value (NaN) are gaps: no bar, the line broken,
// no tool tip, also where many rows share a pixel column; the value axis spans the values.
TEST_F(QtChart, GapsDrawNothing) {
  const double gap = std::numeric_limits<double>::quiet_NaN();
  for (int rows : {20, 32767}) {
    // Rows in the first half hold 5, the others are gaps.
    const PlotDescription data =
        Table(rows, 1, [rows, gap](int row, int) { return row <= rows / 2 ? 5.0 : gap; });
    for (PlotKind type : {PlotKind::kBars, PlotKind::kLines}) {
      SCOPED_TRACE(testing::Message() << Name(type) << ", rows " << rows);
      Plot(type, data, {"Reg 5V Temp 2"});
      const QRect plot = PlotRect();
      const int middle = PositionOf(rows / 2 + 0.5, 0.0).x();
      EXPECT_GT(
          CoverageOf(kBlue, QRect(plot.left(), plot.top(), middle - plot.left() - 2, plot.height()))
              .pixels,
          0);
      EXPECT_EQ(
          CoverageOf(kBlue, QRect(middle + 3, plot.top(), plot.right() - middle - 3, plot.height()))
              .pixels,
          0);
      EXPECT_EQ(view_.ToolTipAt(PositionOf(rows - 1, 0.0)), "");
      EXPECT_EQ(view_.ToolTipAt(PositionOf(rows - 1, 5.0)), "");
    }
  }
  // A value between gaps is drawn as a dot on the line.
  Plot(PlotKind::kLines, Table(9, 1, [gap](int row, int) { return row == 5 ? 5.0 : gap; }),
       {"Reg 5V Temp 2"});
  const QPoint dot = PositionOf(5, 5.0);
  EXPECT_GT(CoverageOf(kBlue, QRect(dot.x() - 1, dot.y() - 1, 3, 3)).pixels, 0);
}

TEST_F(QtChart, ToolTipNamesRecordLegendAndValue) {
  for (PlotKind type : {PlotKind::kBars, PlotKind::kLines}) {
    SCOPED_TRACE(Name(type));
    Plot(type, Table(20, 1, [](int row, int) { return row * 0.5; }), {"Batt Temp 1"});
    EXPECT_EQ(view_.ToolTipAt(PositionOf(12, type == PlotKind::kBars ? 3.0 : 6.0)),
              "#12  Batt Temp 1: 6.00");
    // Far above the data: no value there.
    EXPECT_EQ(view_.ToolTipAt(PositionOf(3, 9.0)), "");
  }
  // Three series: the bar under the mouse decides the series.
  Plot(PlotKind::kBars, Table(10, 3, [](int row, int column) { return row + column * 0.25; }),
       {"Gyro X", "Gyro Y", "Gyro Z"});
  EXPECT_EQ(view_.ToolTipAt(PositionOf(4.0 + 0.8 / 3, 1.0)), "#4  Gyro Z: 4.75");
  EXPECT_EQ(view_.ToolTipAt(PositionOf(4.0 - 0.8 / 3, 1.0)), "#4  Gyro X: 4.25");
  // Many rows: the record under the mouse within its pixel column.
  Plot(PlotKind::kLines, Table(32767, 1, [](int row, int) { return row == 30000 ? 50.0 : 1.0; }),
       {"Gyro X"});
  EXPECT_EQ(view_.ToolTipAt(PositionOf(30000, 50.0)), "#30000  Gyro X: 50.00");
}

TEST_F(QtChart, HoveringShowsTheValueOrElseTheWidgetsToolTip) {
  view_.Widget()->setToolTip("graphical value");
  Plot(PlotKind::kBars, Table(20, 1, [](int row, int) { return row * 1.0; }), {"Battery Volt"});
  QWidget* viewport = static_cast<QChartView*>(view_.Widget())->viewport();
  struct Case {
    QPoint at;
    QString text;
  };
  const Case cases[] = {{PositionOf(7, 3.0), "#7  Battery Volt: 7.00"},
                        {PositionOf(3, 19.0), "graphical value"}};
  for (const Case& c : cases) {
    QHelpEvent help(QEvent::ToolTip, c.at, viewport->mapToGlobal(c.at));
    QApplication::sendEvent(viewport, &help);
    EXPECT_EQ(QToolTip::text(), c.text);
    QToolTip::hideText();
  }
}

TEST_F(QtChart, MarksDoubtfulValuesInBothChartTypes) {
  for (PlotKind type : {PlotKind::kBars, PlotKind::kLines}) {
    SCOPED_TRACE(Name(type));
    PlotDescription data = Table(20, 1, [](int row, int) { return row * 0.5; });
    data.series[0].doubtful.assign(20, false);
    data.series[0].doubtful[6] = data.series[0].doubtful[11] = true;  // rows 7 and 12
    Plot(type, data, {"Battery Volt"});
    EXPECT_EQ(view_.DoubtfulMarkCount(1), 2);
    EXPECT_GT(CoverageOf(kDoubtfulColor).pixels, 0);
    EXPECT_EQ(view_.ToolTipAt(PositionOf(12, type == PlotKind::kBars ? 3.0 : 6.0)),
              "#12  Battery Volt: 6.00 (doubtful)");
    EXPECT_EQ(view_.ToolTipAt(PositionOf(10, type == PlotKind::kBars ? 2.5 : 5.0)),
              "#10  Battery Volt: 5.00");
  }
  // Every value sure: no mark.
  Plot(PlotKind::kLines, Table(20, 1, [](int row, int) { return row * 0.5; }), {"Battery Volt"});
  EXPECT_EQ(view_.DoubtfulMarkCount(1), 0);
  EXPECT_EQ(CoverageOf(kDoubtfulColor).pixels, 0);
}

}  // namespace
}  // namespace kirav
