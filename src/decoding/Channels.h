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

}  // namespace kirav
