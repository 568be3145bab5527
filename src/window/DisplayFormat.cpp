#include "window/DisplayFormat.h"

#include <QLocale>
#include <cmath>

namespace kirav {

DisplayFormat FormatOfChannel(ChannelIndex channel) {
  if (channel >= 1 && channel <= 7) return DisplayFormat::kSwitchState;
  if (channel >= 13) return DisplayFormat::kTwoDecimals;
  return DisplayFormat::kWholeNumber;
}

QString FormatValue(DisplayFormat format, double value, const QString& decimalPoint) {
  switch (format) {
    case DisplayFormat::kWholeNumber: {
      double whole = std::floor(value);
      if (whole == 0.0) whole = 0.0;  // no "-0"
      return QString::number(whole, 'f', 0);
    }
    case DisplayFormat::kSwitchState:
      return value != 0.0 ? QStringLiteral("True") : QStringLiteral("False");
    case DisplayFormat::kTwoDecimals: {
      QString text = QString::number(value, 'f', 2);
      const auto point = text.lastIndexOf(QLatin1Char('.'));
      if (point >= 0) text.replace(point, 1, decimalPoint);
      return text;
    }
  }
  return {};
}

QString FormatChannelValue(ChannelIndex channel, double value) {
  return FormatValue(FormatOfChannel(channel), value, QLocale().decimalPoint());
}

QString CounterText(int position, int frameCount) {
  return QStringLiteral("#%1 / %2").arg(position).arg(frameCount);
}

}  // namespace kirav
