/*
 * Turns a channel's value into its box text. FormatOfChannel picks a format from the channel
 * number, MeaningInMode adjusts caption, unit and format for frame modes 4 and 8, and FormatValue
 * writes the text.
 */
#include "window/DisplayFormat.h"

#include <QLocale>
#include <cmath>

#include "decoding/BeaconFormat.h"

namespace kirav {

DisplayFormat FormatOfChannel(ChannelIndex channel) {
  // Channels 1 to 7 are switches, 13 and up have two decimals, and 0 and 8 to 12 are whole
  // numbers.
  if (channel >= 1 && channel <= 7) return DisplayFormat::kSwitchState;
  if (channel >= 13) return DisplayFormat::kTwoDecimals;
  return DisplayFormat::kWholeNumber;
}

QString FormatValue(DisplayFormat format, double value, const QString& decimalPoint) {
  switch (format) {
    case DisplayFormat::kWholeNumber: {
      double whole = std::floor(value);
      // floor keeps -0.0 as -0.0, which would print as "-0"; since it compares equal to 0.0, it is
      // replaced by plus zero.
      if (whole == 0.0) whole = 0.0;  // no "-0"
      return QString::number(whole, 'f', 0);
    }
    case DisplayFormat::kSwitchState:
      return value != 0.0 ? QStringLiteral("True") : QStringLiteral("False");
    case DisplayFormat::kTwoDecimals:
    case DisplayFormat::kThreeDecimals: {
      const int decimals = format == DisplayFormat::kTwoDecimals ? 2 : 3;
      QString text = QString::number(value, 'f', decimals);
      // QString::number always writes '.', which is swapped for the caller's separator.
      const auto point = text.lastIndexOf(QLatin1Char('.'));
      if (point >= 0) text.replace(point, 1, decimalPoint);
      return text;
    }
  }
  return {};
}

std::optional<ChannelMeaning> MeaningInMode(int mode, ChannelIndex channel) {
  const ModeLayout* layout = LayoutOfMode(mode);
  if (layout == nullptr || !IsChannel(channel)) return std::nullopt;
  bool carried = false;
  for (const FieldPlace& field : layout->fields)
    carried |= channel >= field.firstChannel && channel <= field.lastChannel;
  if (!carried) return std::nullopt;
  const auto at = static_cast<std::size_t>(channel);
  ChannelMeaning meaning{CaptionInMode(mode, channel), kDefaultUnits[at], FormatOfChannel(channel)};
  // Mode 4 gives channels 14 to 16 in deg/s; mode 8 drops the units of channel 1 and up.
  if (mode == 4 && channel >= 14 && channel <= 16) meaning.unit = "deg/s";
  if (mode == 8 && channel >= 1) {
    // The status byte and the long value are whole numbers; the short value comes in
    // thousandths.
    meaning.unit = "";
    meaning.format = channel == 3 ? DisplayFormat::kThreeDecimals : DisplayFormat::kWholeNumber;
  }
  return meaning;
}

QString FormatChannelValue(ChannelIndex channel, double value) {
  return FormatValue(FormatOfChannel(channel), value, QLocale().decimalPoint());
}

QString CounterText(int position, int frameCount) {
  return QStringLiteral("#%1 / %2").arg(position).arg(frameCount);
}

}  // namespace kirav
