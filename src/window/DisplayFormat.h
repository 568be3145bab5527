#pragma once
// How a channel's value reads in its value box.
#include <QString>
#include <optional>
#include <string_view>

#include "decoding/Channels.h"

namespace kirav {

enum class DisplayFormat {
  kWholeNumber,    // satellite time and reset counters: the integer part, rounded down
  kSwitchState,    // switches: True when the masked bit is set, False otherwise
  kTwoDecimals,    // voltages, currents, temperatures, gyro rates
  kThreeDecimals,  // mode 8's short value, sent in thousandths
};

// What a channel holds in a record of one frame mode: its caption, unit and display format.
struct ChannelMeaning {
  std::string_view caption;
  std::string_view unit;
  DisplayFormat format;
};

// What a frame of `mode` writes into the channel. None when that mode's frames do not carry
// the channel (mode 4 carries channels 0 to 16, mode 8 channels 0 to 3) and for a mode
// without a layout, whose frames write no value at all.
std::optional<ChannelMeaning> MeaningInMode(int mode, ChannelIndex channel);

DisplayFormat FormatOfChannel(ChannelIndex channel);

// The text of a value. `decimalPoint` is the user's decimal separator; digits and the minus
// sign are plain ASCII, and no thousands separator is written.
QString FormatValue(DisplayFormat format, double value, const QString& decimalPoint);

// The same with the decimal separator of the user's locale.
QString FormatChannelValue(ChannelIndex channel, double value);

// The record counter: "#3 / 12" for position 3 of 12 counted frames.
QString CounterText(int position, int frameCount);

}  // namespace kirav
