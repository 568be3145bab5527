#include <gtest/gtest.h>

#include <string>

#include "decoding/BeaconFormat.h"

namespace kirav {
namespace {

// Every layout's groups follow one another from the mode to the frame's end, and so do its
// fields from the time on: no place read twice, none left out.
TEST(BeaconFormat, GroupsAndFieldsTileEachFrame) {
  for (const ModeLayout& layout : kModeLayouts) {
    SCOPED_TRACE(layout.mode);
    int next = kModeFirst;
    for (const FrameGroup& g : layout.groups) {
      EXPECT_EQ(g.first, next);
      next = g.first + g.width;
    }
    EXPECT_EQ(next, layout.length + 1);
    next = kModeFirst + kModeWidth;
    for (const FieldPlace& f : layout.fields) {
      EXPECT_EQ(f.first, next);
      next = f.first + f.width;
      // Every field starts a group or lies inside one: a blank may stand before it.
      EXPECT_TRUE(BlankMayStandBefore(layout, f.first - 1));
    }
    EXPECT_EQ(next, layout.length + 1);
    EXPECT_LE(layout.length, kLongestFrame);
  }
  EXPECT_EQ(kLongestFrame, 57);
}

TEST(BeaconFormat, TellsWhatMayStandAtEachPlace) {
  const ModeLayout& mode4 = *LayoutOfMode(4);
  struct Case {
    int place;
    std::string_view allowed;
  };
  const Case cases[] = {
      {0, "Q"},         {10, "V"},        {11, "0"}, {12, "4"},
      {13, kHexDigits}, {48, kHexDigits}, {49, ""},  {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AllowedAt(mode4, c.place), c.allowed) << c.place;
  EXPECT_TRUE(AllowedAt(mode4, 20, 'F'));
  EXPECT_FALSE(AllowedAt(mode4, 20, 'G'));
  EXPECT_FALSE(AllowedAt(mode4, 12, '2'));
}

TEST(BeaconFormat, FindsLayoutsByModeDigits) {
  EXPECT_EQ(FrameLength('0', '2'), 57);
  EXPECT_EQ(FrameLength('0', '4'), 49);
  EXPECT_EQ(FrameLength('0', '8'), 37);
  for (const char* digits : {"00", "03", "12", "0A", "2 "}) {
    EXPECT_EQ(LayoutOfModeDigits(digits[0], digits[1]), nullptr) << digits;
    EXPECT_EQ(FrameLength(digits[0], digits[1]), 0) << digits;
  }
  EXPECT_EQ(LayoutOfMode(3), nullptr);
}

TEST(BeaconFormat, KnowsGroupsAndBlanks) {
  const ModeLayout& mode2 = *LayoutOfMode(2);
  // Places counted from 0: the reset counters are one group of five two-digit fields.
  EXPECT_TRUE(GroupStartsAt(mode2, 23));
  EXPECT_FALSE(GroupStartsAt(mode2, 25));
  EXPECT_TRUE(BlankMayStandBefore(mode2, 25));
  EXPECT_FALSE(BlankMayStandBefore(mode2, 26));
  EXPECT_EQ(GroupBegin(mode2, 30), 23);
  EXPECT_EQ(GroupBegin(mode2, 56), 53);
  EXPECT_EQ(GroupBegin(mode2, 3), 11);
  EXPECT_TRUE(IsHeaderPrefix("QZ7K"));
  EXPECT_TRUE(IsHeaderPrefix(kBeaconHeader));
  EXPECT_FALSE(IsHeaderPrefix("QZ7KTRKIRAV0"));
  EXPECT_FALSE(IsHeaderPrefix("QZ8"));
}

TEST(BeaconFormat, ReadsFieldsByTheirReadings) {
  std::array<double, kChannelCount> values{};
  const auto& mode2 = LayoutOfMode(2)->fields;
  ReadField(mode2[0], "0000FFFF", values);  // the time is unsigned
  EXPECT_EQ(values[0], 65535);
  ReadField(mode2[1], "A5", values);  // switch bits 1, 4, 32, 128
  EXPECT_EQ((std::array<double, 7>{values[1], values[2], values[3], values[4], values[5],
                                   values[6], values[7]}),
            (std::array<double, 7>{1, 0, 4, 0, 32, 0, 128}));
  ReadField(mode2[7], "1F40", values);
  EXPECT_DOUBLE_EQ(values[13], 8.0);
  ReadField(mode2[8], "FFFF", values);  // 16-bit two's complement
  EXPECT_EQ(values[14], -1);
  // A strict field that fails keeps its value; a short one is read as far as it goes.
  ReadField(mode2[7], "1F4", values);
  EXPECT_DOUBLE_EQ(values[13], 0.5);
  ReadField(mode2[7], "1G40", values);
  EXPECT_DOUBLE_EQ(values[13], 0.5);
  const auto& mode8 = LayoutOfMode(8)->fields;
  ReadField(mode8[2], "00000000FF", values);
  EXPECT_EQ(values[2], 255);
  ReadField(mode8[2], "0100000000", values);  // past 32 bits: not read
  EXPECT_EQ(values[2], 255);
  ReadField(mode8[3], "1F40", values);
  EXPECT_DOUBLE_EQ(values[3], 8.0);
}

}  // namespace
}  // namespace kirav
