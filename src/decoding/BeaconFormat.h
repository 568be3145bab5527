#pragma once
// The beacon's frame format, the one place that knows it: the header, the mode after it, each
// mode's fields (where they stand, how wide they are, how they are read and which channels
// they feed), the groups the satellite keys with blanks between them, and what may stand at
// each place of a frame. The text decode, the doubt judge, the line breaker, the audio
// decoder and the test keyer all ask here.
//
// A frame is the header, two mode digits ("02", "04" or "08") and the mode's fields, all
// hexadecimal digits. Places are counted from 1 in the frame without its blanks; functions
// taking a `place` count from 0. A beacon may key blanks between any two fields (the satellite
// keys them between its groups) or none at all: once blanks are taken out they do not count.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "decoding/Channels.h"
#include "decoding/HexReader.h"

namespace kirav {

inline constexpr std::string_view kBeaconHeader = "QZ7KTRKIRAV";
inline constexpr int kHeaderLength = static_cast<int>(kBeaconHeader.size());
// The two mode digits follow the header: places 12 and 13.
inline constexpr int kModeFirst = kHeaderLength + 1;
inline constexpr int kModeWidth = 2;
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// How a field is read into its channels.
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

// One field: places first to first + width - 1 of the frame (counted from 1), feeding
// channels firstChannel to lastChannel.
struct FieldPlace {
  int first;
  int width;
  ChannelIndex firstChannel;
  ChannelIndex lastChannel;
  FieldReading reading;
};

// One group the satellite keys between blanks: places first to first + width - 1 (counted
// from 1). The mode is the first group after the header.
struct FrameGroup {
  int first;
  int width;
};

struct ModeLayout {
  int mode;
  int length;  // characters of a whole frame, header included
  std::span<const FieldPlace> fields;
  std::span<const FrameGroup> groups;
  char modeDigit;  // the mode's second digit, as keyed
};

// The status byte's switch bits: its weight and the channel it sets. Weight 16 is shown
// nowhere.
struct SwitchBit {
  int weight;
  ChannelIndex channel;
};
inline constexpr std::array<SwitchBit, 7> kSwitchBits = {
    {{1, 1}, {2, 2}, {4, 3}, {8, 4}, {32, 5}, {64, 6}, {128, 7}}};

namespace format_tables {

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
// The mode, the time, the status, the reset counters (or mode 8's long field) and each
// four-digit field.
inline constexpr std::array<FrameGroup, 10> kMode2Groups = {
    {{12, 2}, {14, 8}, {22, 2}, {24, 10}, {34, 4}, {38, 4}, {42, 4}, {46, 4}, {50, 4}, {54, 4}}};
inline constexpr std::array<FrameGroup, 8> kMode4Groups = {
    {{12, 2}, {14, 8}, {22, 2}, {24, 10}, {34, 4}, {38, 4}, {42, 4}, {46, 4}}};
inline constexpr std::array<FrameGroup, 5> kMode8Groups = {
    {{12, 2}, {14, 8}, {22, 2}, {24, 10}, {34, 4}}};

}  // namespace format_tables

inline constexpr std::array<ModeLayout, 3> kModeLayouts = {{
    {2, 57, format_tables::kMode2Fields, format_tables::kMode2Groups, '2'},
    {4, 49, format_tables::kMode4Fields, format_tables::kMode4Groups, '4'},
    {8, 37, format_tables::kMode8Fields, format_tables::kMode8Groups, '8'},
}};

// The longest frame in characters, header included.
inline constexpr int kLongestFrame = [] {
  int longest = 0;
  for (const ModeLayout& layout : kModeLayouts)
    longest = layout.length > longest ? layout.length : longest;
  return longest;
}();

// The layout of a mode, or nullptr for a mode without one.
constexpr const ModeLayout* LayoutOfMode(int mode) {
  for (const ModeLayout& layout : kModeLayouts) {
    if (layout.mode == mode) return &layout;
  }
  return nullptr;
}

// The layout for the two mode characters as keyed ("02", "04", "08"); nullptr for others.
constexpr const ModeLayout* LayoutOfModeDigits(char high, char low) {
  if (high != '0') return nullptr;
  for (const ModeLayout& layout : kModeLayouts) {
    if (layout.modeDigit == low) return &layout;
  }
  return nullptr;
}

// The whole frame's length for the two mode characters "02", "04" or "08"; 0 for others.
constexpr int FrameLength(char high, char low) {
  const ModeLayout* layout = LayoutOfModeDigits(high, low);
  return layout != nullptr ? layout->length : 0;
}

// The characters that may stand at `place` (counted from 0) of a frame of this layout: the
// header's letter, the mode's digit, or any hexadecimal digit (upper case); empty past the
// frame's end.
std::string_view AllowedAt(const ModeLayout& layout, int place);

// Whether upper-case `c` may stand at `place` (counted from 0).
inline bool AllowedAt(const ModeLayout& layout, int place, char c) {
  return AllowedAt(layout, place).find(c) != std::string_view::npos;
}

// Whether `chars` (upper case, no blanks) is the start of the header, the whole of it
// included; the empty text is.
constexpr bool IsHeaderPrefix(std::string_view chars) {
  return chars.size() <= kBeaconHeader.size() && kBeaconHeader.starts_with(chars);
}

// Whether one of the satellite's groups starts at `place` (counted from 0).
bool GroupStartsAt(const ModeLayout& layout, int place);

// The first place (counted from 0) of the group that holds `place`; the mode's first place
// for a place in the header.
int GroupBegin(const ModeLayout& layout, int place);

// Whether a beacon may key a blank before `place` (counted from 0): where a field or the
// mode starts.
bool BlankMayStandBefore(const ModeLayout& layout, int place);

// Stores a field read whole from its plain hexadecimal digits (at most eight), `digits`
// being their value; the reading known where the call is written.
template <FieldReading kReading>
inline void StoreFieldDigitsAs(ChannelIndex channel, std::uint32_t digits,
                               std::array<double, kChannelCount>& values) {
  constexpr double kMilli = 0.001;  // the 16-bit fields count millivolts and milliamperes
  constexpr double kPerThousand = 1000;
  auto store = [&values](ChannelIndex c, double value) {
    values[static_cast<std::size_t>(c)] = value;
  };
  // At most eight digits: the hex-number rule always gives a value.
  const std::int32_t number = *ApplyHexNumberRule(digits);
  if constexpr (kReading == FieldReading::kTime || kReading == FieldReading::kStrictTime) {
    // The satellite time counts seconds since start and is read unsigned.
    store(channel, digits);
  } else if constexpr (kReading == FieldReading::kStatusBits) {
    for (const SwitchBit& bit : kSwitchBits) store(bit.channel, number & bit.weight);
  } else if constexpr (kReading == FieldReading::kStrict16Milli) {
    store(channel, number * kMilli);
  } else if constexpr (kReading == FieldReading::kStrict32Per1000) {
    store(channel, number / kPerThousand);
  } else {
    store(channel, number);
  }
}

// The same for a reading known only when the program runs.
inline void StoreFieldDigits(const FieldPlace& place, std::uint32_t digits,
                             std::array<double, kChannelCount>& values) {
  using enum FieldReading;
  const ChannelIndex c = place.firstChannel;
  switch (place.reading) {
    case kTime:
      return StoreFieldDigitsAs<kTime>(c, digits, values);
    case kStrictTime:
      return StoreFieldDigitsAs<kStrictTime>(c, digits, values);
    case kStatusBits:
      return StoreFieldDigitsAs<kStatusBits>(c, digits, values);
    case kLenient:
      return StoreFieldDigitsAs<kLenient>(c, digits, values);
    case kStrict16Milli:
      return StoreFieldDigitsAs<kStrict16Milli>(c, digits, values);
    case kStrict16:
      return StoreFieldDigitsAs<kStrict16>(c, digits, values);
    case kStrictDouble:
      return StoreFieldDigitsAs<kStrictDouble>(c, digits, values);
    case kStrict32Per1000:
      return StoreFieldDigitsAs<kStrict32Per1000>(c, digits, values);
  }
}

// Reads a field's characters (at most its width) into the channels it feeds; a strict
// reading that fails leaves them as they are.
void ReadField(const FieldPlace& place, std::string_view chars,
               std::array<double, kChannelCount>& values);

}  // namespace kirav
