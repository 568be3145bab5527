#pragma once
// The chart as the plots see it: the few operations they ask of a chart component.
// The window uses the Qt Charts implementation (QtChartView); tests use a recording fake.
#include <QString>
#include <vector>

namespace kirav {

// R rows by S columns of values; row i belongs to record i + 1, column n to series n + 1.
struct ChartData {
  int rows = 0;
  int columns = 0;
  std::vector<double> cells;  // row-major, rows * columns
  // Cells whose value is doubtful, in the same order; empty when every value is sure.
  std::vector<bool> doubtful;

  double At(int row, int column) const {
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column)];
  }
  bool IsDoubtful(int row, int column) const {
    const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                           static_cast<std::size_t>(column);
    return at < doubtful.size() && doubtful[at];
  }
};

class ChartView {
 public:
  static constexpr int kBars = 1;
  static constexpr int kLines = 3;

  virtual ~ChartView() = default;

  // kBars or kLines.
  virtual void SetChartType(int type) = 0;
  virtual void SetSeriesCount(int count) = 0;
  virtual int SeriesCount() const = 0;
  virtual void SetRowCount(int rows) = 0;
  virtual int RowCount() const = 0;
  // Series are numbered from 1.
  virtual void SetLegendText(int series, const QString& text) = 0;
  virtual void SetSeriesColor(int series, int red, int green, int blue) = 0;
  // Category axis: automatic placement of ticks and labels, or one every `rows` rows.
  virtual void SetCategoryAutoScale(bool on) = 0;
  virtual void SetCategorySpacing(int rows) = 0;
  // The one fixed presentation setting both plots make.
  virtual void SetPresentation(int value) = 0;
  // Hands over the data; the chart redraws.
  virtual void SetData(const ChartData& data) = 0;
};

}  // namespace kirav
