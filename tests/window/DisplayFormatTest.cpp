/*
 * Checks how channel values become display text: which format each channel index takes, how each
 * format writes a number with a given decimal point, and the record counter text.
 */
#include <gtest/gtest.h>

#include "window/DisplayFormat.h"

namespace kirav {
namespace {

// Channel 0 and channels 8 to 12 are whole numbers, 1 to 7 switch states, and 13 to 18 two-decimal
// values; no index past 18 is checked.
TEST(DisplayFormat, EachChannelHasItsFormat) {
  EXPECT_EQ(FormatOfChannel(0), DisplayFormat::kWholeNumber);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(FormatOfChannel(i), DisplayFormat::kSwitchState) << i;
  for (int i = 8; i <= 12; ++i) EXPECT_EQ(FormatOfChannel(i), DisplayFormat::kWholeNumber) << i;
  for (int i = 13; i <= 18; ++i) EXPECT_EQ(FormatOfChannel(i), DisplayFormat::kTwoDecimals) << i;
}

TEST(DisplayFormat, WritesValues) {
  struct Case {
    DisplayFormat format;
    double value;
    const char* decimalPoint;
    const char* text;
  };
  // Whole numbers round down, so -0.5 gives -1 and -0.0 gives 0; a switch is True for any nonzero
  // value, however small or negative; two decimals round 3.456 to 3.46.
  const Case cases[] = {
      {DisplayFormat::kWholeNumber, 0, ".", "0"},
      {DisplayFormat::kWholeNumber, 12.7, ".", "12"},
      {DisplayFormat::kWholeNumber, 2.9, ".", "2"},
      {DisplayFormat::kWholeNumber, -0.5, ".", "-1"},
      {DisplayFormat::kWholeNumber, -0.0, ".", "0"},
      {DisplayFormat::kWholeNumber, 74565, ",", "74565"},  // no thousands separator
      {DisplayFormat::kWholeNumber, 4294967295.0, ".", "4294967295"},
      {DisplayFormat::kSwitchState, 0, ".", "False"},
      {DisplayFormat::kSwitchState, 128, ".", "True"},
      {DisplayFormat::kSwitchState, 0.001, ".", "True"},
      {DisplayFormat::kSwitchState, -1, ".", "True"},
      {DisplayFormat::kTwoDecimals, 0, ".", "0.00"},
      {DisplayFormat::kTwoDecimals, 3.456, ".", "3.46"},
      {DisplayFormat::kTwoDecimals, 3.456, ",", "3,46"},
      {DisplayFormat::kTwoDecimals, -0.2, ".", "-0.20"},
      {DisplayFormat::kTwoDecimals, 3300 * 0.001, ".", "3.30"},
      {DisplayFormat::kTwoDecimals, -32768, ",", "-32768,00"},
      {DisplayFormat::kTwoDecimals, 0.5, ".", "0.50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatValue(c.format, c.value, QString::fromLatin1(c.decimalPoint)),
              QString::fromLatin1(c.text))
        << c.value;
  }
}

TEST(DisplayFormat, CounterReadsPositionOfCount) {
  // Position comes first, then count; 1 of 0 shows that the position is not checked against the
  // count.
  EXPECT_EQ(CounterText(3, 12), "#3 / 12");
  EXPECT_EQ(CounterText(1, 0), "#1 / 0");
  EXPECT_EQ(CounterText(101, 130), "#101 / 130");
}

}  // namespace
}  // namespace kirav
