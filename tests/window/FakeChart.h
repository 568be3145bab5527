/*
 * Stands in for the chart view in window tests: each setter appends one text line to `calls`, so a
 * test can compare the exact sequence of chart calls, and the series and row counts can be read
 * back.
 */
#pragma once
// A chart that writes down what it is asked, one line per call.
#include <string>
#include <vector>

#include "window/ChartView.h"

namespace kirav::test {

class FakeChart final : public ChartView {
 public:
  void SetChartType(int type) override { Note("type " + std::to_string(type)); }
  void SetSeriesCount(int count) override {
    series_ = count;
    Note("series " + std::to_string(count));
  }
  // Reads back the last SetSeriesCount value, and 1 until it is first called.
  int SeriesCount() const override { return series_; }
  void SetRowCount(int rows) override {
    rows_ = rows;
    Note("rows " + std::to_string(rows));
  }
  // Reads back the last SetRowCount value, and 0 until it is first called.
  int RowCount() const override { return rows_; }
  void SetLegendText(int series, const QString& text) override {
    Note("legend " + std::to_string(series) + " " + text.toStdString());
  }
  void SetSeriesColor(int series, int red, int green, int blue) override {
    Note("color " + std::to_string(series) + " " + std::to_string(red) + "," +
         std::to_string(green) + "," + std::to_string(blue));
  }
  void SetCategoryAutoScale(bool on) override { Note(on ? "auto on" : "auto off"); }
  void SetCategorySpacing(int rows) override { Note("spacing " + std::to_string(rows)); }
  void SetPresentation(int value) override { Note("presentation " + std::to_string(value)); }
  // Notes only the data's size, such as "data 3x2"; the values themselves are not recorded.
  void SetData(const ChartData& data) override {
    Note("data " + std::to_string(data.rows) + "x" + std::to_string(data.columns));
  }

  std::vector<std::string> calls;

 private:
  void Note(std::string call) { calls.push_back(std::move(call)); }
  int series_ = 1;
  int rows_ = 0;
};

}  // namespace kirav::test
