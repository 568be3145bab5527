/*
 * Builds the tool tip for one value of a plot series, reading values and doubt flags at row - 1,
 * because rows count from 1.
 */
#include "window/ChartToolTip.h"

#include <QLocale>

#include "window/DisplayFormat.h"

namespace kirav {

QString ChartToolTipText(int row, const PlotSeries& series) {
  const auto at = static_cast<std::size_t>(row - 1);
  QString tip = QStringLiteral("#%1  %2: %3")
                    .arg(row)
                    .arg(series.legend,
                         series.format ? FormatValue(*series.format, series.values[at],
                                                     QLocale().decimalPoint())
                                       : FormatChannelValue(series.channel, series.values[at]));
  if (series.IsDoubtful(at)) tip += QStringLiteral(" (doubtful)");
  return tip;
}

}  // namespace kirav
