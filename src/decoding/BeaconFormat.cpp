#include "decoding/BeaconFormat.h"

#include <algorithm>

#include "decoding/HexReader.h"

namespace kirav {

std::string_view AllowedAt(const ModeLayout& layout, int place) {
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

bool ReadField(const FieldPlace& place, std::string_view chars,
               std::array<double, kChannelCount>& values) {
  auto store = [&values](ChannelIndex c, double value) {
    values[static_cast<std::size_t>(c)] = value;
  };
  constexpr double kMilli = 0.001;  // the 16-bit fields count millivolts and milliamperes
  constexpr double kPerThousand = 1000;
  const auto digits = PlainHexDigits(chars);
  const bool whole = chars.size() == static_cast<std::size_t>(place.width) &&
                     (digits.has_value() ||
                      (chars.size() > 8 && std::all_of(chars.begin(), chars.end(), [](char c) {
                         return HexDigitValue(c) >= 0;
                       })));
  switch (place.reading) {
    case FieldReading::kTime:
      // The satellite time counts seconds since start and is read unsigned.
      store(place.firstChannel, digits ? *digits : ParseHexUnsigned(chars));
      break;
    case FieldReading::kStrictTime:
      if (auto time = ConvertHexUnsigned(chars)) store(place.firstChannel, *time);
      break;
    case FieldReading::kStatusBits: {
      const std::int32_t status = digits ? *ApplyHexNumberRule(*digits) : ParseHex(chars);
      for (const SwitchBit& bit : kSwitchBits) store(bit.channel, status & bit.weight);
      break;
    }
    case FieldReading::kLenient:
      store(place.firstChannel, digits ? *ApplyHexNumberRule(*digits) : ParseHex(chars));
      break;
    case FieldReading::kStrict16Milli:
    case FieldReading::kStrict16:
      // Four characters at most: plain digits or a failed reading.
      if (digits) {
        const double scale = place.reading == FieldReading::kStrict16 ? 1.0 : kMilli;
        store(place.firstChannel, *ApplyHexNumberRule(*digits) * scale);
      }
      break;
    case FieldReading::kStrictDouble:
      if (auto v = ConvertHex(chars, HexTarget::Double)) store(place.firstChannel, *v);
      break;
    case FieldReading::kStrict32Per1000:
      if (auto v = ConvertHex(chars, HexTarget::Int32)) {
        store(place.firstChannel, *v / kPerThousand);
      }
      break;
  }
  return whole;
}

}  // namespace kirav
