/*
 * Reads hexadecimal text in two ways. The lenient reading drops a "0x" or "&H" prefix, skips
 * blanks and stops at the first non-digit; the strict reading needs every character to be a digit.
 * Both build a 64-bit value that stops growing once it passes FFFFFFFF. The signed readers then
 * apply ApplyHexNumberRule, and the unsigned ones refuse values above FFFFFFFF.
 */
#include "decoding/HexReader.h"

namespace kirav {
namespace {

constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;

int HexDigit(char c) { return HexDigitValue(c); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Adds one digit. Past FFFFFFFF a value can only grow, so it stops there, too large.
void Accumulate(std::uint64_t& value, int digit) {
  // Once above kMax32 the value is left as it is, so a long field such as "1000000000000000000"
  // stays just past FFFFFFFF, is refused, and never overflows 64 bits.
  if (value <= kMax32) value = value * 16 + static_cast<std::uint64_t>(digit);
}

// The value of ParseHex's digits before the rule, or nothing when no digit is taken.
std::optional<std::uint64_t> LenientValue(std::string_view text) {
  std::string_view digits = text;
  // The prefix is dropped only at the very start: "0X1F" reads 1F, while " 0x1F" reads 0 and stops
  // at the "x".
  if (text.size() >= 2) {
    const char a = Upper(text[0]);
    const char b = Upper(text[1]);
    if ((a == '0' && b == 'X') || (a == '&' && b == 'H')) digits = text.substr(2);
  }
  std::uint64_t value = 0;
  bool any = false;
  for (char c : digits) {
    // Blanks count nowhere, even between digits: "1 2" reads 0x12.
    if (c == ' ' || c == '\t' || c == '\n') continue;
    const int d = HexDigit(c);
    if (d < 0) break;
    Accumulate(value, d);
    any = true;
  }
  if (!any) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> StrictValue(std::string_view field) {
  if (field.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : field) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    Accumulate(value, d);
  }
  return value;
}

}  // namespace

std::int32_t ParseHex(std::string_view text) {
  const auto value = LenientValue(text);
  // "FFFF" gives -1 by the rule; "1FFFFFFFF" is too large and gives 0, as does text with no digit.
  if (!value) return 0;
  return ApplyHexNumberRule(*value).value_or(0);
}

std::optional<double> ConvertHex(std::string_view field, HexTarget target) {
  const auto value = StrictValue(field);
  if (!value) return std::nullopt;
  const auto number = ApplyHexNumberRule(*value);
  if (!number) return std::nullopt;
  // Values from 10000 to FFFFFFFF become 32-bit numbers, so "10000" (65536) fails for Int16 while
  // "FFFF" (-1) passes.
  if (target == HexTarget::Int16 && (*number < -32768 || *number > 32767)) return std::nullopt;
  return static_cast<double>(*number);
}

std::uint32_t ParseHexUnsigned(std::string_view text) {
  const auto value = LenientValue(text);
  if (!value || *value > kMax32) return 0;
  return static_cast<std::uint32_t>(*value);
}

std::optional<std::uint32_t> ConvertHexUnsigned(std::string_view field) {
  const auto value = StrictValue(field);
  if (!value || *value > kMax32) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace kirav
