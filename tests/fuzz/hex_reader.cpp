// The two hex readers against each other and against a plain reference built on
// std::from_chars: the lenient reading of any text, and the strict reading of the whole
// input and of its leading run of digits.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "decoding/HexReader.h"

namespace {

using kirav::HexTarget;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The digits as an unsigned number, nothing when they are not all digits or exceed 64 bits.
std::optional<std::uint64_t> Unsigned(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!IsHexDigit(c)) return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The hex-number rule: 16-bit patterns up to FFFF, 32-bit ones up to FFFFFFFF.
std::optional<std::int32_t> Rule(std::optional<std::uint64_t> value) {
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  if (*value <= 0xFFFFu) return static_cast<std::int16_t>(static_cast<std::uint16_t>(*value));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
}

// The digits ParseHex reads: after an optional 0x or &H, blanks, tabs and line feeds dropped,
// then the leading hexadecimal digits.
std::string LenientDigits(std::string_view text) {
  if (text.size() >= 2) {
    const std::string first{text.substr(0, 2)};
    if (first == "0x" || first == "0X" || first == "&h" || first == "&H") text.remove_prefix(2);
  }
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') continue;
    if (!IsHexDigit(c)) break;
    digits += c;
  }
  return digits;
}

// Leading zeros add nothing, and from_chars stops at 64 bits, so they are dropped first.
std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

void CheckStrict(std::string_view field) {
  const auto value = Unsigned(WithoutLeadingZeros(field));
  const auto expected = Rule(value);

  const auto as32 = kirav::ConvertHex(field, HexTarget::Int32);
  const auto as16 = kirav::ConvertHex(field, HexTarget::Int16);
  const auto asDouble = kirav::ConvertHex(field, HexTarget::Double);
  const auto asUnsigned = kirav::ConvertHexUnsigned(field);

  FUZZ_CHECK(as32.has_value() == expected.has_value());
  FUZZ_CHECK(asDouble == as32);
  if (expected) {
    FUZZ_CHECK(*as32 == *expected);
    FUZZ_CHECK(*asUnsigned == *value);
    // Wherever the strict reading succeeds, the lenient one gives the same number.
    FUZZ_CHECK(kirav::ParseHex(field) == *as32);
    FUZZ_CHECK(kirav::ParseHexUnsigned(field) == *asUnsigned);
    FUZZ_CHECK(kirav::ApplyHexNumberRule(*asUnsigned) == static_cast<std::int32_t>(*as32));
  } else {
    FUZZ_CHECK(!asUnsigned.has_value());
  }
  const bool fits16 = expected && *expected >= -32768 && *expected <= 32767;
  FUZZ_CHECK(as16.has_value() == fits16);
  if (fits16) FUZZ_CHECK(*as16 == *expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string digits = LenientDigits(text);
  const auto value =
      digits.empty() ? std::optional<std::uint64_t>{0} : Unsigned(WithoutLeadingZeros(digits));
  FUZZ_CHECK(kirav::ParseHex(text) == Rule(value).value_or(0));
  const bool fits32 = value && *value <= 0xFFFFFFFFu;
  FUZZ_CHECK(kirav::ParseHexUnsigned(text) == (fits32 ? static_cast<std::uint32_t>(*value) : 0u));

  CheckStrict(text);
  std::size_t run = 0;
  while (run < text.size() && IsHexDigit(text[run])) ++run;
  CheckStrict(text.substr(0, run));
  return 0;
}
