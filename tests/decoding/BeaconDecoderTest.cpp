#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Frames.h"
#include "decoding/BeaconDecoder.h"

namespace kirav {
namespace {

using test::CrLf;
using test::kMode2Frame;
using test::kMode4Frame;
using test::kMode8Frame;
using test::kMode2Values;
using test::kMode4Values;
using test::kMode8Values;
using test::Values;

class DecoderTest : public ::testing::Test {
 protected:
  void Decode(const std::string& text) { result = DecodeBeaconText(text, records); }

  // The layout and mode label the last pass leaves in force, "" when none.
  std::string Shown() const {
    if (!result.layout) return "";
    return (result.layout->layout == ChannelLayout::kGyro ? "gyro " : "default ") +
           ModeLabel(*result.layout);
  }

  Values Record(int r) const {
    const TelemetryRecord* record = records.Record(r);
    return record != nullptr ? record->values : Values{};
  }

  RecordTable records;
  DecodeResult result;
};

TEST_F(DecoderTest, DecodesTheExampleFrameOfEachMode) {
  struct Case {
    std::string line;
    Values values;
    int mode;
    std::string shown;
  };
  const Case cases[] = {
      {kMode2Frame, kMode2Values, 2, "default Mode (2)"},
      {kMode4Frame, kMode4Values, 4, "gyro Mode (4)"},
      {kMode8Frame, kMode8Values, 8, ""},
      // Lower case with blanks between the fields reads the same.
      {"qz7ktrkirav 02 00012345 a5 03 01 00 02 05 1f40 ff9c 0fa0 fff6 61a8 0ce4", kMode2Values, 2,
       "default Mode (2)"},
      {"  qz7k trkirav04 00012345A5 0301000205 1f40fc1803e8 0ce4", kMode4Values, 4,
       "gyro Mode (4)"},
  };
  for (const auto& c : cases) {
    Decode(c.line);
    EXPECT_EQ(records.FrameCount(), 1) << c.line;
    EXPECT_EQ(Record(1), c.values) << c.line;
    EXPECT_EQ(records.Mode(1), c.mode) << c.line;
    EXPECT_EQ(Shown(), c.shown) << c.line;
  }
}

TEST_F(DecoderTest, SatelliteTimeIsReadUnsignedInEveryMode) {
  struct Case {
    std::string line;
    double time;
  };
  const std::string other = kMode2Frame.substr(21);
  const Case cases[] = {
      {"QZ7KTRKIRAV020000A8C0" + other, 43200},
      {"QZ7KTRKIRAV02FFFFFFFF" + other, 4294967295.0},
      {"QZ7KTRKIRAV040000A8C0" + kMode4Frame.substr(21), 43200},
      {"QZ7KTRKIRAV080000A8C0" + kMode8Frame.substr(21), 43200},
      {"QZ7KTRKIRAV08FFFFFFFF" + kMode8Frame.substr(21), 4294967295.0},
      // Modes 2 and 4 take the leading digits; mode 8 takes the whole field or nothing.
      {"QZ7KTRKIRAV020001G345" + other, 1},
      {"QZ7KTRKIRAV080001G345" + kMode8Frame.substr(21), 0},
  };
  for (const auto& c : cases) {
    Decode(c.line);
    EXPECT_EQ(records.ReadChannel(1, 0), c.time) << c.line;
  }
}

TEST_F(DecoderTest, ShortAndOddFramesAreCountedAndReadAsFarAsTheyGo) {
  // A mode-2 line cut after character 40: FF9 reads as 4089, the rest stays 0.
  Decode(kMode2Frame.substr(0, 40));
  Values cut = kMode2Values;
  cut[14] = 0xFF9;
  cut[15] = cut[16] = cut[17] = cut[18] = 0;
  EXPECT_EQ(Record(1), cut);
  EXPECT_EQ(Shown(), "default Mode (2)");

  // A gyro frame one character too long is counted and nothing else happens.
  Decode(kMode4Frame + "0");
  EXPECT_EQ(records.FrameCount(), 1);
  EXPECT_EQ(Record(1), Values{});
  EXPECT_EQ(Shown(), "");

  // A header alone, a header with an unknown mode, a mode-8 field too large for the rule.
  Decode(CrLf({"QZ7KTRKIRAV", "QZ7KTRKIRAV02", "QZ7KTRKIRAV77123",
               "QZ7KTRKIRAV0800012345A50100000000"
               "0CE4"}));
  EXPECT_EQ(records.FrameCount(), 4);
  EXPECT_EQ(Record(1), Values{});
  EXPECT_EQ(Record(2), Values{});
  EXPECT_EQ(Record(3), Values{});
  EXPECT_EQ(records.Mode(3), 0x77);
  EXPECT_EQ(Record(4), (Values{74565, 165, 0, 3.3}));
  EXPECT_EQ(Shown(), "default Mode (2)");
}

TEST_F(DecoderTest, OnlyLinesThatOpenWithTheHeaderAreFrames) {
  // A stray byte inside the header (a Windows quote mark, a lone UTF-8 continuation byte)
  // spoils the header like any other character.
  const std::string text =
      CrLf({"", "CQ CQ DE QB8XR", "12:00 " + kMode2Frame, "QZ7KTRKIRA",
            "QZ\x92" + kMode8Frame.substr(2), "\x80" + kMode8Frame, kMode8Frame, "tail noise", ""});
  Decode(text);
  EXPECT_EQ(records.FrameCount(), 1);
  EXPECT_EQ(Record(1), kMode8Values);

  // LF alone ends a line as CR LF does.
  Decode(kMode2Frame + "\n" + kMode8Frame);
  EXPECT_EQ(records.FrameCount(), 2);
  EXPECT_EQ(Record(1), kMode2Values);
  EXPECT_EQ(Record(2), kMode8Values);
}

TEST_F(DecoderTest, EveryPassDecodesTheWholeTextAfresh) {
  const std::string text = CrLf({kMode2Frame, kMode4Frame, kMode8Frame});
  Decode(text);
  Decode(text + " ");
  EXPECT_EQ(records.FrameCount(), 3);
  EXPECT_EQ(Record(1), kMode2Values);
  EXPECT_EQ(Record(2), kMode4Values);
  EXPECT_EQ(Record(3), kMode8Values);
  EXPECT_EQ(Record(4), Values{});

  // A shorter text leaves nothing of the longer one behind.
  Decode(kMode8Frame);
  EXPECT_EQ(records.FrameCount(), 1);
  EXPECT_EQ(Record(2), Values{});
  Decode("");
  EXPECT_EQ(records.FrameCount(), 0);
  EXPECT_EQ(Record(1), Values{});
  EXPECT_EQ(Shown(), "");
}

TEST_F(DecoderTest, StoresEveryFrameUpToTheCountLimit) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += kMode8Frame + "\r\n";
  Decode(text);
  EXPECT_EQ(records.FrameCount(), 150);
  EXPECT_EQ(Record(150), kMode8Values);
  EXPECT_EQ(records.ReadChannel(151, 0), std::nullopt);

  text.clear();
  for (int i = 0; i < 32767; ++i) text += "QZ7KTRKIRAV08\r\n";
  text += kMode8Frame + "\r\n" + kMode2Frame;
  Decode(text);
  const DecodeResult& summary = result;
  EXPECT_EQ(records.FrameCount(), 32767);
  EXPECT_EQ(Record(32767), Values{});
  // Frames past the limit still set the layout but store nothing; the pass tells how many.
  EXPECT_EQ(Shown(), "default Mode (2)");
  EXPECT_EQ(summary.framesNotKept, 2u);
  EXPECT_EQ(FramesNotKeptMessage(2), "2 frames past frame 32767 were not kept");
  EXPECT_EQ(FramesNotKeptMessage(1), "1 frame past frame 32767 was not kept");
  EXPECT_EQ(DecodeBeaconText(kMode2Frame, records).framesNotKept, 0u);
}

TEST_F(DecoderTest, BadInputGetsADefinedAnswer) {
  std::string nasty = kMode2Frame;
  nasty[20] = '\0';
  nasty[30] = '\x01';
  std::string text = CrLf({nasty,
                           "QZ7KTRKIRAV02\xC3\xA9"
                           "0012345" +
                               kMode2Frame.substr(21),
                           std::string(3'000'000, 'Q'),
                           "QZ7KTRKIRAV08" + std::string(2'000'000, 'F'), "\xFF\xFE\r\r\n\n"});
  Decode(text);
  EXPECT_EQ(records.FrameCount(), 3);
  // The NUL inside the time field ends its leading digits; the control byte spoils strict
  // fields only.
  EXPECT_EQ(records.ReadChannel(1, 0), 0x0001234);
  // A non-ASCII character counts as one character, so the fields after it keep their places.
  EXPECT_EQ(records.ReadChannel(2, 0), 0.0);
  EXPECT_EQ(records.ReadChannel(2, 7), 128.0);
  EXPECT_EQ(records.ReadChannel(2, 13), 8000 * 0.001);
  // A megabyte line is read as far as its layout goes.
  EXPECT_EQ(Record(3), (Values{4294967295.0, 255, 0, -1 / 1000.0}));

  std::string random(10'000'000, '\0');
  unsigned state = 12345;
  for (char& c : random) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  Decode(random);
  Decode("QZ7KTRKIRAV02" + random);
  EXPECT_EQ(records.FrameCount(), 1);
}

// The pass splits LF and CR LF text alike: the same frames, values and doubts.
TEST(DecodeBeaconText, SplitsLfAndCrLfTextAlike) {
  std::string garbled = test::kMode2Frame;
  garbled[30] = 'G';
  const std::string lines[] = {"VVV",
                               test::kMode2Frame,
                               garbled,
                               " ",
                               test::kMode4Frame,
                               "K\r" + test::kMode8Frame,
                               test::kMode8Frame};
  std::string lf;
  std::string crLf;
  for (const std::string& line : lines) {
    lf += line + "\n";
    crLf += line + "\r\n";
  }
  RecordTable fromLf;
  RecordTable fromCrLf;
  const DecodeResult lfResult = DecodeBeaconText(lf, fromLf);
  EXPECT_EQ(lfResult.frameCount, DecodeBeaconText(crLf, fromCrLf).frameCount);
  EXPECT_EQ(lfResult.frameCount, 4);  // a lone CR stays inside its line
  for (int r = 1; r <= lfResult.frameCount; ++r) {
    EXPECT_EQ(fromLf.Record(r)->values, fromCrLf.Record(r)->values) << r;
    EXPECT_EQ(fromLf.Record(r)->doubtful, fromCrLf.Record(r)->doubtful) << r;
  }
}

TEST(CrLfLineBreaks, TurnLoneLineFeedsIntoCrLf) {
  EXPECT_EQ(WithCrLfLineBreaks("a\nb\r\nc\rd\n"), "a\r\nb\r\nc\rd\r\n");
  EXPECT_EQ(WithCrLfLineBreaks("\n\n"), "\r\n\r\n");
  EXPECT_EQ(WithCrLfLineBreaks(""), "");
}

}  // namespace
}  // namespace kirav
