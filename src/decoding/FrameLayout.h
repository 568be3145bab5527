#pragma once
// Where the fields of each frame mode stand, as the decode pass reads them, and how the
// satellite groups them with blanks when it keys a frame.
#include <array>
#include <span>
#include <string_view>

#include "decoding/Channels.h"

namespace kirav {

// How the decode pass reads a field into its channels.
enum class FieldReading {
  kTime,             // lenient, unsigned
  kStrictTime,       // strict, unsigned (mode 8)
  kStatusBits,       // lenient, split into the switch bits
  kLenient,          // lenient, as it stands
  kStrict16Milli,    // strict 16-bit, times 0.001
  kStrict16,         // strict 16-bit, as it stands
  kStrictDouble,     // strict, as it stands (mode 8's long field)
  kStrict32Per1000,  // strict 32-bit, divided by 1000
};

// One field: characters first to first + width - 1 of the normalised line (counted from 1),
// feeding channels firstChannel to lastChannel.
struct FieldPlace {
  int first;
  int width;
  ChannelIndex firstChannel;
  ChannelIndex lastChannel;
  FieldReading reading;
};

using enum FieldReading;

inline constexpr std::array<FieldPlace, 13> kMode2Fields = {{
    {14, 8, 0, 0, kTime},
    {22, 2, 1, 7, kStatusBits},
    {24, 2, 8, 8, kLenient},
    {26, 2, 9, 9, kLenient},
    {28, 2, 10, 10, kLenient},
    {30, 2, 11, 11, kLenient},
    {32, 2, 12, 12, kLenient},
    {34, 4, 13, 13, kStrict16Milli},
    {38, 4, 14, 14, kStrict16},
    {42, 4, 15, 15, kStrict16Milli},
    {46, 4, 16, 16, kStrict16Milli},
    {50, 4, 17, 17, kStrict16Milli},
    {54, 4, 18, 18, kStrict16Milli},
}};

struct ModeLayout {
  int mode;
  int length;  // characters of a whole frame, header included
  std::span<const FieldPlace> fields;
  // Where the satellite's groups start (after the header): the mode, the time, the status,
  // the reset counters (or mode 8's long field) and each four-digit field.
  std::span<const int> groupStarts;
};

inline constexpr std::array<FieldPlace, 11> kMode4Fields = {{
    {14, 8, 0, 0, kTime},
    {22, 2, 1, 7, kStatusBits},
    {24, 2, 8, 8, kLenient},
    {26, 2, 9, 9, kLenient},
    {28, 2, 10, 10, kLenient},
    {30, 2, 11, 11, kLenient},
    {32, 2, 12, 12, kLenient},
    {34, 4, 13, 13, kStrict16Milli},
    {38, 4, 14, 14, kStrict16Milli},
    {42, 4, 15, 15, kStrict16Milli},
    {46, 4, 16, 16, kStrict16Milli},
}};
inline constexpr std::array<FieldPlace, 4> kMode8Fields = {{
    {14, 8, 0, 0, kStrictTime},
    {22, 2, 1, 1, kLenient},
    {24, 10, 2, 2, kStrictDouble},
    {34, 4, 3, 3, kStrict32Per1000},
}};
inline constexpr std::array<int, 10> kMode2Groups = {12, 14, 22, 24, 34, 38, 42, 46, 50, 54};
inline constexpr std::array<int, 8> kMode4Groups = {12, 14, 22, 24, 34, 38, 42, 46};
inline constexpr std::array<int, 5> kMode8Groups = {12, 14, 22, 24, 34};

inline constexpr std::array<ModeLayout, 3> kModeLayouts = {{
    {2, 57, kMode2Fields, kMode2Groups},
    {4, 49, kMode4Fields, kMode4Groups},
    {8, 37, kMode8Fields, kMode8Groups},
}};

// The layout of a mode, or nullptr for a mode without one.
constexpr const ModeLayout* LayoutOfMode(int mode) {
  for (const ModeLayout& layout : kModeLayouts) {
    if (layout.mode == mode) return &layout;
  }
  return nullptr;
}

// The whole frame's length for the two mode characters "02", "04" or "08"; 0 for others.
constexpr int FrameLength(char high, char low) {
  if (high != '0' || low < '0' || low > '9') return 0;
  const ModeLayout* layout = LayoutOfMode(low - '0');
  return layout != nullptr ? layout->length : 0;
}

}  // namespace kirav
