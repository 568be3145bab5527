#pragma once
// Reading the hexadecimal fields of beacon frames.
//
// One rule gives every hexadecimal number its meaning: the digits are read as an unsigned
// value; up to FFFF it is a 16-bit two's-complement pattern, up to FFFFFFFF a 32-bit one,
// and anything larger cannot be read.
#include <array>
#include <cstdint>
#include <cstring>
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

// Whether every byte is 0 to 9 or A to F. Eight bytes at a time: a byte's high bit is set in
// `in(lo, hi)` when it lies from lo to hi - 1.
inline bool AllUpperHexDigits(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  auto hex = [](std::uint64_t w) {
    const std::uint64_t low7 = w & ~kHigh;
    auto in = [low7](std::uint64_t lo, std::uint64_t hi) {
      return (low7 + kOnes * (0x80 - lo)) & ~(low7 + kOnes * (0x80 - hi));
    };
    return ((in('0', '9' + 1) | in('A', 'F' + 1)) & ~w & kHigh) == kHigh;
  };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    if (!hex(w)) return false;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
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
