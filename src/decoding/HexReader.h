#pragma once
// Reading the hexadecimal fields of beacon frames.
//
// One rule gives every hexadecimal number its meaning: the digits are read as an unsigned
// value; up to FFFF it is a 16-bit two's-complement pattern, up to FFFFFFFF a 32-bit one,
// and anything larger cannot be read.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kirav {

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
std::optional<std::int32_t> ApplyHexNumberRule(std::uint64_t value);

}  // namespace kirav
