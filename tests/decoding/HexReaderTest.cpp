/*
 * Checks the hex readers against worked values. ParseHex reads whatever hex digits lead the text,
 * after an optional 0x or &H and ignoring whitespace between them. ConvertHex accepts a field only
 * if all of it is bare hex digits that fit the target, and gives no value otherwise. The unsigned
 * readers keep values above 7FFFFFFF as they are.
 */
#include <gtest/gtest.h>

#include "decoding/HexReader.h"

namespace kirav {
namespace {

struct ParseCase {
  const char* text;
  std::int32_t expected;
};

// A value of at most FFFF is read as 16-bit two's complement, so 8000 gives 0x8000 - 0x10000 =
// -32768. 10000 stays 65536, and 80000000 reads as the 32-bit minimum. Digits worth more than 32
// bits give 0, and reading stops at the first non-hex character, so 1G gives 1.
TEST(ParseHex, ReadsLeadingDigitsByTheHexNumberRule) {
  const ParseCase cases[] = {
      {"1F", 31},
      {"0x1F", 31},
      {"0X1f", 31},
      {"&h1F", 31},
      {"&H1F", 31},
      {"08", 8},
      {"FF", 255},
      {"7FFF", 32767},
      {"8000", -32768},
      {"FFFF", -1},
      {"0000FFFF", -1},
      {"10000", 65536},
      {"7FFFFFFF", 2147483647},
      {"80000000", -2147483647 - 1},
      {"FFFFFFFF", -1},
      {"123456789", 0},
      {"1G", 1},
      {"2X", 2},
      {"G1", 0},
      {"", 0},
      {"0X", 0},
      {"&H", 0},
      {"1 F", 31},
      {"\t1\nF", 31},
      {"0000000000000001F", 31},
      {"FFFFFFFFFFFFFFFFFFFFFFFF", 0},
      {"-1", 0},
      {"\x80"
       "1",
       0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHex(c.text), c.expected) << '"' << c.text << '"';
}

struct ConvertCase {
  const char* field;
  HexTarget target;
  std::optional<double> expected;
};

// The Double target takes ten digits as long as the value fits 32 bits: 0000000400 is 1024,
// 00FFFFFFFF is -1, and 0100000000 has no value.
TEST(ConvertHex, AcceptsOnlyWholeHexNumbersThatFitTheTarget) {
  using T = HexTarget;
  const ConvertCase cases[] = {
      {"1F40", T::Int16, 8000},
      {"7FFF", T::Int16, 32767},
      {"8000", T::Int16, -32768},
      {"FFFF", T::Int16, -1},
      {"1F4", T::Int16, 500},
      {"0010", T::Int16, 16},
      {"10000", T::Int16, {}},
      {"12G4", T::Int16, {}},
      {"", T::Int16, {}},
      {"0x10", T::Int16, {}},
      {"-1", T::Int16, {}},
      {" 1", T::Int16, {}},
      // The hex-number rule holds for the 32-bit target too: A8C0 is a 16-bit pattern.
      {"0000A8C0", T::Int32, -22336},
      {"0000FFFF", T::Int32, -1},
      {"00010000", T::Int32, 65536},
      {"FFFFFFFF", T::Int32, -1},
      {"FFFF", T::Int32, -1},
      {"0000000400", T::Double, 1024},
      {"00FFFFFFFF", T::Double, -1},
      {"0100000000", T::Double, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertHex(c.field, c.target), c.expected) << '"' << c.field << '"';
  }
}

TEST(UnsignedHex, ReadsCountersWithoutTwosComplement) {
  EXPECT_EQ(ParseHexUnsigned("0000A8C0"), 43200u);
  EXPECT_EQ(ParseHexUnsigned("FFFFFFFF"), 4294967295u);
  EXPECT_EQ(ParseHexUnsigned("12G"), 0x12u);
  EXPECT_EQ(ParseHexUnsigned("G"), 0u);
  EXPECT_EQ(ParseHexUnsigned("100000000"), 0u);
  EXPECT_EQ(ConvertHexUnsigned("0000A8C0"), 43200u);
  EXPECT_EQ(ConvertHexUnsigned("FFFFFFFF"), 4294967295u);
  EXPECT_EQ(ConvertHexUnsigned("0000A8C"), 0xA8Cu);
  EXPECT_EQ(ConvertHexUnsigned("0000A8CZ"), std::nullopt);
  EXPECT_EQ(ConvertHexUnsigned(""), std::nullopt);
  EXPECT_EQ(ConvertHexUnsigned("100000000"), std::nullopt);
}

}  // namespace
}  // namespace kirav
