#include <gtest/gtest.h>

#include <array>
#include <set>

#include "Frames.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/DoubtfulValues.h"

namespace kirav {
namespace {

// Frames as the satellite keys them, blanks between the groups.
const std::string F2 = "QZ7KTRKIRAV 02 00012345 A5 0301000205 1F40 FF9C 0FA0 FFF6 61A8 0CE4";
const std::string F4 = "QZ7KTRKIRAV 04 00012345 A5 0301000205 1F40 FC18 03E8 0CE4";
const std::string F8 = "QZ7KTRKIRAV 08 00012345 A5 0000000400 0CE4";

using test::kMode2Values;
using test::kMode4Values;
using test::Values;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  return text;
}

// A mask line with '?' under the first character of `under` in `line`.
std::string MaskUnder(const std::string& line, const std::string& under) {
  std::string mask(line.size(), ' ');
  mask[line.find(under)] = '?';
  return mask;
}

std::set<int> Range(int first, int last) {
  std::set<int> out;
  for (int c = first; c <= last; ++c) out.insert(c);
  return out;
}

struct Case {
  const char* name;
  std::string text;              // one frame, maybe with a mask line
  std::set<int> doubtful;        // channels
  std::optional<Values> values;  // the values stored, when they matter
};

TEST(DoubtfulValues, MarksWhatCannotBeTrusted) {
  const std::string glued = test::kMode2Frame;
  const Case cases[] = {
      {"whole frame, glued", glued, {}, kMode2Values},
      {"whole frame, blanks between groups", F2, {}, kMode2Values},
      {"whole frame, blanks between every field",
       Replace(F2, "0301000205", "03 01 00 02 05"),
       {},
       kMode2Values},
      {"a blank inside a field", Replace(F2, "0301000205", "03 01 0 002 05"), {10}, kMode2Values},
      {"whole gyro and mode-8 frames", F4 + "\r\n" + F8, {}, std::nullopt},
      {"a letter in a field", Replace(F2, "FF9C", "FF9G"), {14}, std::nullopt},
      {"the status byte garbled", Replace(F2, "A5", "AT"), Range(1, 7), std::nullopt},
      {"line cut short, glued", glued.substr(0, 40), Range(0, 18), std::nullopt},
      {"a character dropped, glued", Replace(glued, "FF9C", "FF9"), Range(0, 18), std::nullopt},
      // Blanks came through: the group that lost a character is doubtful; the groups after it
      // are read where they stand, right, and still marked.
      {"a character dropped, blanks", Replace(F2, "FF9C", "FF9"), Range(14, 18),
       [] {
         Values v = kMode2Values;
         v[14] = 4089;  // what the short group reads as
         return v;
       }()},
      {"a character added to the time, blanks", Replace(F2, "00012345", "000123455"), Range(0, 18),
       std::nullopt},
      {"a character added to the resets, blanks", Replace(F2, "0301000205", "03010002055"),
       Range(8, 18), kMode2Values},
      {"a character printed as its elements, blanks", Replace(F2, "FF9C", "FF<._.__>C"),
       Range(14, 18),
       [] {
         Values v = kMode2Values;
         v[14] = 0;
         return v;
       }()},
      {"a character printed as its elements, glued", Replace(glued, "FF9C", "FF<..--.>C"),
       Range(14, 18), std::nullopt},
      {"a blank inside a group", Replace(F2, "1F40", "1F 40"), {13}, kMode2Values},
      // A beacon may leave out any blank and key one before any field.
      {"a blank missing between groups", Replace(F2, "FF9C 0FA0", "FF9C0FA0"), {}, kMode2Values},
      {"blanks before some fields only",
       "QZ7KTRKIRAV02 00012345A5 03 010002051F40 FF9C0FA0FFF6 61A80CE4",
       {},
       kMode2Values},
      // A character dropped in one group and one added in a later one: the length fits, but a
      // blank stands inside a field and those at the groups after the drop are missing.
      {"a character dropped and one added, blanks", Replace(F2, "A5 0301000205", "A 03010002055"),
       Range(1, 18), std::nullopt},
      {"mask under a digit", F2 + "\r\n" + MaskUnder(F2, "FFF6"), {16}, kMode2Values},
      {"mask under a blank", F2 + "\r\n" + MaskUnder(F2, " 0FA0"), {14, 15}, kMode2Values},
      // A character its decoder doubted may be a slip: blanks missing at the satellite's
      // groups then tell which fields it may have moved.
      {"a blank missing and a character doubted",
       Replace(F2, "FF9C 0FA0", "FF9C0FA0") + "\r\n" +
           MaskUnder(Replace(F2, "FF9C 0FA0", "FF9C0FA0"), "FFF6"),
       {14, 15, 16},
       kMode2Values},
      {"mask under the mode", F2 + "\r\n" + MaskUnder(F2, "02"), Range(0, 18), std::nullopt},
      {"a mode without a layout", Replace(F2, " 02 ", " 05 "), Range(0, 18), Values{}},
      // Read as another mode, the channels that mode does not carry stand at 0: all marked.
      {"a mode garbled into another", Replace(F2, " 02 ", " 08 "), Range(0, 18), std::nullopt},
      {"a mode garbled into another, glued", Replace(glued, "V02", "V04"), Range(0, 18),
       std::nullopt},
      {"header alone", "QZ7KTRKIRAV", Range(0, 18), Values{}},
      // The pass does not read a gyro frame of another length.
      {"gyro frame one too long, glued", test::kMode4Frame + "0", Range(0, 16), Values{}},
      {"gyro frame short by one, blanks", Replace(F4, "FC18", "FC8"), Range(14, 16),
       [] {
         Values v = kMode4Values;
         v[14] = 0xFC8 * 0.001;
         return v;
       }()},
  };
  for (const Case& c : cases) {
    RecordTable records;
    DecodeBeaconText(c.text, records);
    const TelemetryRecord& record = *records.Record(1);
    std::set<int> doubtful;
    for (ChannelIndex ch = 0; ch < kChannelCount; ++ch) {
      if (record.IsDoubtful(ch)) doubtful.insert(ch);
    }
    EXPECT_EQ(doubtful, c.doubtful) << c.name;
    if (c.values) {
      for (ChannelIndex ch = 0; ch < kChannelCount; ++ch) {
        EXPECT_EQ(record.values[static_cast<std::size_t>(ch)],
                  (*c.values)[static_cast<std::size_t>(ch)])
            << c.name << ", channel " << ch;
      }
    }
  }
}

TEST(DoubtfulValues, KeepsTheCharactersReceived) {
  RecordTable records;
  DecodeBeaconText(Replace(F2, "FF9C", "FF<._.__>C"), records);
  const TelemetryRecord& record = *records.Record(1);
  EXPECT_EQ(record.ReceivedChars(14), "FF<._.__>C");
  EXPECT_EQ(record.ReceivedChars(15), "0FA0");
  EXPECT_EQ(record.ReceivedChars(13), "");  // sure
  EXPECT_EQ(record.received->line, Replace(F2, "FF9C", "FF<._.__>C"));
}

TEST(DoubtfulValues, ASatelliteTimeOutOfStepIsDoubtful) {
  auto frame = [](const char* time) { return Replace(test::kMode2Frame, "00012345", time); };
  struct TimeCase {
    std::vector<std::string> times;
    std::set<int> doubtfulRecords;
  };
  const TimeCase cases[] = {
      {{"00000100", "00000130", "00000160", "00000190"}, {}},
      {{"00000100", "00050130", "00000160", "00000190"}, {2}},  // 0 read as 5
      {{"00005100", "00000130", "00000160", "00000190"}, {1}},  // the first
      {{"00000100", "00000130", "00000160", "00000090"}, {4}},  // the last
      {{"00000100", "00000090", "00000160", "00000190"}, {2}},  // not the first for it
      {{"00000100", "00000130", "000001G0", "00000190"}, {3}},  // unreadable: no neighbour
  };
  for (const TimeCase& c : cases) {
    std::string text;
    for (const std::string& t : c.times) text += frame(t.c_str()) + "\r\n";
    RecordTable records;
    DecodeBeaconText(text, records);
    std::set<int> doubtful;
    for (int r = 1; r <= records.FrameCount(); ++r) {
      if (records.Record(r)->IsDoubtful(0)) doubtful.insert(r);
    }
    EXPECT_EQ(doubtful, c.doubtfulRecords) << text;
  }
  RecordTable records;
  DecodeBeaconText(frame("00000100") + "\r\n" + frame("00050130") + "\r\n" + frame("00000160"),
                   records);
  EXPECT_EQ(records.Record(2)->ReceivedChars(0), "00050130");
}

}  // namespace
}  // namespace kirav
