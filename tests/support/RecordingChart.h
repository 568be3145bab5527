#pragma once
// A chart that records what the plots ask of it, in order, as short texts such as
// "SeriesCount=1", "Legend(2)=Batt Temp 1" or "Data 3x1"; reads are recorded as
// "RowCount?" and "SeriesCount?". It takes any row count unless a limit is set.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "window/ChartView.h"

namespace kirav {

class RecordingChart final : public ChartView {
 public:
  void SetChartType(int type) override { Record("ChartType=" + std::to_string(type)); }
  void SetSeriesCount(int count) override {
    seriesCount_ = count;
    Record("SeriesCount=" + std::to_string(count));
  }
  int SeriesCount() const override {
    calls_.push_back("SeriesCount?");
    return seriesCount_;
  }
  void SetRowCount(int rows) override {
    rowCount_ = rowLimit ? std::min(rows, *rowLimit) : rows;
    Record("RowCount=" + std::to_string(rows));
  }
  int RowCount() const override {
    calls_.push_back("RowCount?");
    return rowCount_;
  }
  void SetLegendText(int series, const QString& text) override {
    Record("Legend(" + std::to_string(series) + ")=" + text.toStdString());
  }
  void SetSeriesColor(int series, int red, int green, int blue) override {
    Record("Color(" + std::to_string(series) + ")=" + std::to_string(red) + "," +
           std::to_string(green) + "," + std::to_string(blue));
  }
  void SetCategoryAutoScale(bool on) override {
    Record(std::string("AutoScale=") + (on ? "on" : "off"));
  }
  void SetCategorySpacing(int rows) override { Record("Spacing=" + std::to_string(rows)); }
  void SetPresentation(int value) override { Record("Presentation=" + std::to_string(value)); }
  void SetData(const ChartData& data) override {
    data_ = data;
    Record("Data " + std::to_string(data.rows) + "x" + std::to_string(data.columns));
  }

  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // The last table handed over, if any.
  const std::optional<ChartData>& LastData() const { return data_; }

  // Largest row count the chart takes (the count it reports back is cut to it).
  std::optional<int> rowLimit;

 private:
  void Record(std::string call) { calls_.push_back(std::move(call)); }

  mutable std::vector<std::string> calls_;
  int seriesCount_ = 1;
  int rowCount_ = 0;
  std::optional<ChartData> data_;
};

}  // namespace kirav
