/*
 * Answers per-place questions about a mode's layout (which characters may stand where, and where
 * groups and fields begin) and reads a field's characters into its channels. Places here count
 * from 0, while the tables count from 1, hence the recurring "first - 1".
 */
#include "decoding/BeaconFormat.h"

#include <algorithm>

#include "decoding/HexReader.h"

namespace kirav {

std::string_view AllowedAt(const ModeLayout& layout, int place) {
  // A negative place, or one past the frame's length, allows nothing, so callers get an empty set.
  if (place < 0 || place >= layout.length) return {};
  if (place < kHeaderLength) return kBeaconHeader.substr(static_cast<std::size_t>(place), 1);
  if (place == kModeFirst - 1) return "0";
  if (place == kModeFirst) {
    // The layout's own digit, as a text that outlives the call.
    const std::size_t digit = static_cast<std::size_t>(layout.modeDigit - '0');
    return std::string_view("0123456789").substr(digit, 1);
  }
  return kHexDigits;
}

bool GroupStartsAt(const ModeLayout& layout, int place) {
  return std::any_of(layout.groups.begin(), layout.groups.end(),
                     [place](const FrameGroup& g) { return g.first - 1 == place; });
}

// Starts from the mode group's begin and keeps the last group that starts at or before `place`. In
// mode 2, place 25 gives 23 (the group at 24), and header place 5 gives 11.
int GroupBegin(const ModeLayout& layout, int place) {
  int begin = layout.groups.front().first - 1;
  for (const FrameGroup& g : layout.groups) {
    if (g.first - 1 <= place) begin = g.first - 1;
  }
  return begin;
}

bool BlankMayStandBefore(const ModeLayout& layout, int place) {
  if (place == kModeFirst - 1) return true;
  return std::any_of(layout.fields.begin(), layout.fields.end(),
                     [place](const FieldPlace& f) { return f.first - 1 == place; });
}

void ReadField(const FieldPlace& place, std::string_view chars,
               std::array<double, kChannelCount>& values) {
  // Plain digits of a field up to eight wide read as they stand; strict 16-bit fields are
  // never wider, so what is left of them failed.
  if (place.width <= 8) {
    if (auto digits = PlainHexDigits(chars)) {
      StoreFieldDigits(place, *digits, values);
      return;
    }
  }
  auto store = [&values](ChannelIndex c, double value) {
    values[static_cast<std::size_t>(c)] = value;
  };
  constexpr double kPerThousand = 1000;  // the short value is kept in thousandths
  switch (place.reading) {
    case FieldReading::kTime:
      store(place.firstChannel, ParseHexUnsigned(chars));
      break;
    case FieldReading::kStrictTime:
      if (auto time = ConvertHexUnsigned(chars)) store(place.firstChannel, *time);
      break;
    case FieldReading::kStatusBits: {
      const std::int32_t status = ParseHex(chars);
      // Each channel gets the bit's weight, not 1. For example, status 0x05 stores 1 in channel 1,
      // 4 in channel 3 and 0 in the others.
      for (const SwitchBit& bit : kSwitchBits) store(bit.channel, status & bit.weight);
      break;
    }
    case FieldReading::kLenient:
      store(place.firstChannel, ParseHex(chars));
      break;
    case FieldReading::kStrict16Milli:
    case FieldReading::kStrict16:
      break;
    case FieldReading::kStrictDouble:
      if (auto v = ConvertHex(chars, HexTarget::Double)) store(place.firstChannel, *v);
      break;
    case FieldReading::kStrict32Per1000:
      // A strict 32-bit value of 0x3E8 (1000) is stored as 1.
      if (auto v = ConvertHex(chars, HexTarget::Int32)) {
        store(place.firstChannel, *v / kPerThousand);
      }
      break;
  }
}

}  // namespace kirav
