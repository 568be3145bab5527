#pragma once
// The nineteen telemetry channels of a record: their numbers and default names.
#include <array>
#include <string_view>

namespace kirav {

inline constexpr int kChannelCount = 19;

// A channel number, 0 to 18.
using ChannelIndex = int;

inline constexpr bool IsChannel(int channel) { return channel >= 0 && channel < kChannelCount; }

// Captions and units of the default layout, in channel order.
inline constexpr std::array<std::string_view, kChannelCount> kDefaultCaptions = {
    "Satellite Time", "Switch FSK",    "Switch QPSK",   "Switch CAM",   "Switch CDH",
    "Switch 3.3V",    "Switch Heater", "Switch Force",  "Resets FMR",   "Resets CDH",
    "Resets CW",      "Resets EPS",    "Resets SG",     "Battery Volt", "Battery Curr",
    "Batt Temp 1",    "Batt Temp 2",   "Reg 5V Temp 1", "Reg 5V Temp 2"};

inline constexpr std::array<std::string_view, kChannelCount> kDefaultUnits = {
    "s", "", "", "", "", "", "", "", "", "", "", "", "", "V", "mA", "C", "C", "C", "C"};

// What channels 14 to 16 hold in a gyro frame (mode 4), and channels 1 to 3 in a mode-8
// frame, which writes only channels 0 to 3.
inline constexpr std::array<std::string_view, 3> kGyroCaptions = {"Gyro X", "Gyro Y", "Gyro Z"};
inline constexpr std::array<std::string_view, 3> kMode8Captions = {"Status Byte", "Long Value",
                                                                   "Short Value / 1000"};

// The caption of what a frame of this mode puts into the channel.
inline std::string_view CaptionInMode(int mode, ChannelIndex channel) {
  const auto at = static_cast<std::size_t>(channel);
  if (mode == 4 && channel >= 14 && channel <= 16) return kGyroCaptions[at - 14];
  if (mode == 8 && channel >= 1 && channel <= 3) return kMode8Captions[at - 1];
  return kDefaultCaptions[at];
}

}  // namespace kirav
