#pragma once
// Reading the hexadecimal fields of beacon frames.
//
// One rule gives every hexadecimal number its meaning: the digits are read as an unsigned
// value; up to FFFF it is a 16-bit two's-complement pattern, up to FFFFFFFF a 32-bit one,
// and anything larger cannot be read.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kirav {

// The value of every byte as a hexadecimal digit, -1 for the bytes that are none.
inline constexpr std::array<signed char, 256> kHexDigitValues = [] {
  std::array<signed char, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 10; ++i)
    table[static_cast<std::size_t>('0' + i)] = static_cast<signed char>(i);
  for (int i = 0; i < 6; ++i) {
    table[static_cast<std::size_t>('A' + i)] = static_cast<signed char>(10 + i);
    table[static_cast<std::size_t>('a' + i)] = static_cast<signed char>(10 + i);
  }
  return table;
}();

inline int HexDigitValue(char c) { return kHexDigitValues[static_cast<unsigned char>(c)]; }

// The value of a short field made only of hexadecimal digits (at most 8 of them), or
// nothing. The quick case of both readers.
inline std::optional<std::uint32_t> PlainHexDigits(std::string_view field) {
  if (field.empty() || field.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  int bad = 0;
  for (char c : field) {
    const int d = HexDigitValue(c);
    bad |= d;
    value = value * 16 + static_cast<std::uint32_t>(d & 0xF);
  }
  if (bad < 0) return std::nullopt;
  return value;
}

// Lenient: an optional "0x" or "&H" prefix, blanks, tabs and line feeds ignored anywhere,
// then the leading hexadecimal digits. 0 whenever no number comes out.
std::int32_t ParseHex(std::string_view text);

enum class HexTarget { Int16, Int32, Double };

// Strict: the whole field must be one or more hexadecimal digits. Fails on anything else,
// on a value too large for the rule, and on a value outside 16 bits when Int16 is asked for.
// The number is returned as a double, which holds each target's values exactly.
std::optional<double> ConvertHex(std::string_view field, HexTarget target);

// The same two readings without the two's-complement step, for counters that are never
// negative (the satellite time): values up to FFFFFFFF as they stand.
std::uint32_t ParseHexUnsigned(std::string_view text);
std::optional<std::uint32_t> ConvertHexUnsigned(std::string_view field);

// The hex-number rule on an unsigned value: nothing when it is above FFFFFFFF.
inline std::optional<std::int32_t> ApplyHexNumberRule(std::uint64_t value) {
  if (value <= 0xFFFFu) return static_cast<std::int32_t>(static_cast<std::int16_t>(value));
  if (value <= 0xFFFFFFFFu) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return std::nullopt;
}

}  // namespace kirav
