#pragma once
// How a channel's value reads in its value box.
#include <QString>

#include "decoding/Channels.h"

namespace kirav {

enum class DisplayFormat {
  kWholeNumber,  // satellite time and reset counters: the integer part, rounded down
  kSwitchState,  // switches: True when the masked bit is set, False otherwise
  kTwoDecimals,  // voltages, currents, temperatures, gyro rates
};

DisplayFormat FormatOfChannel(ChannelIndex channel);

// The text of a value. `decimalPoint` is the user's decimal separator; digits and the minus
// sign are plain ASCII, and no thousands separator is written.
QString FormatValue(DisplayFormat format, double value, const QString& decimalPoint);

// The same with the decimal separator of the user's locale.
QString FormatChannelValue(ChannelIndex channel, double value);

// The record counter: "#3 / 12" for position 3 of 12 counted frames.
QString CounterText(int position, int frameCount);

}  // namespace kirav
