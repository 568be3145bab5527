// The keying between frames read letter by letter: words, lines, and what would pass for a
// frame taken out or marked.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "KeyedTicks.h"
#include "decoding/audio/ChatterDecoder.h"

namespace kirav::audio {
namespace {

constexpr double kTickRate = 1000;

// The lines read from `text` keyed at 20 WPM (after half a second of silence), read a second
// at a time as the decoder does, and the line left at the end.
std::vector<DecodedLine> ReadChatter(std::string_view text, double noise = 0) {
  const TickHistory history =
      test::KeyedTicks(std::string(" ") + std::string(text), {60, 1, noise, false}, 40);
  ChatterDecoder chatter(kTickRate);
  const double noiseEnergy = 2 * noise * noise;
  std::vector<DecodedLine> lines;
  for (std::int64_t to = 1000; to <= history.Available(); to += 1000) {
    for (DecodedLine& line : chatter.Read(history, to, {60, 1, noiseEnergy})) lines.push_back(line);
  }
  if (auto line = chatter.Flush()) lines.push_back(*line);
  return lines;
}

std::vector<std::string> Texts(const std::vector<DecodedLine>& lines) {
  std::vector<std::string> texts;
  for (const DecodedLine& line : lines)
    texts.push_back(line.doubt.empty() ? line.text : line.text + " / " + line.doubt);
  return texts;
}

TEST(ChatterDecoder, ReadsWordsAndLinesAndLeavesOutWhatWouldPassForAFrame) {
  struct Case {
    std::string_view keyed;
    std::vector<std::string> lines;  // text, and " / " and its doubt line when it has one
  };
  const Case cases[] = {
      {"CQ DE VK2ABC", {"CQ DE VK2ABC"}},
      // Fourteen dots of silence end a line.
      {"VVV\nDE QB8XR", {"VVV", "DE QB8XR"}},
      // From the whole header on it is a frame the frame decoder could not read.
      {"DE QZ7KTR QZ7KTRKIRAV 02", {"DE QZ7KTR"}},
      {"QZ7KTRKIRAV 08 4B59", {}},
      // A line that opens with the header's first letters, blanks not counted, is unsure.
      {"QZ7KTR", {"QZ7KTR / ??????"}},
      {"Q Z7 TEST", {"Q Z7 TEST / ?????????"}},
      {"QRZ", {"QRZ"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyed);
    EXPECT_EQ(Texts(ReadChatter(c.keyed)), c.lines);
  }
  // In noise a sixth of the keyed level per component, as well.
  EXPECT_EQ(Texts(ReadChatter("VVV DE QB8XR", 1.0 / 6)), std::vector<std::string>{"VVV DE QB8XR"});
}

TEST(ChatterDecoder, TimesALineByItsFirstCharacter) {
  const std::vector<DecodedLine> lines = ReadChatter("VVV\nDE QB8XR");
  ASSERT_EQ(lines.size(), 2u);
  // Within the first character (and the third of a dot the envelope lags): a word gap of
  // silence, then V, nine dots; VVV and the line gap (3 * 12 + 11 dots), then D, seven.
  const double dot = 0.06;
  for (const auto& [line, begin, length] :
       {std::tuple{lines[0], 4 * dot, 9 * dot}, std::tuple{lines[1], 51 * dot, 7 * dot}}) {
    SCOPED_TRACE(line.text);
    EXPECT_GE(line.seconds, begin);
    EXPECT_LE(line.seconds, begin + length + dot / 3);
    EXPECT_FALSE(line.frame);
  }
}

TEST(ChatterDecoder, SkipsAndRestartsWhereItIsTold) {
  // " TEST", a line gap, "CQ": passed over up to the line gap, only CQ is read.
  const TickHistory history = test::KeyedTicks(" TEST\nCQ", {60, 1, 0, false}, 10);
  ChatterDecoder chatter(kTickRate);
  const std::int64_t gap = 33 * 60;  // 4 dots, TEST's 24 and 5 of the line gap
  chatter.Skip(gap);
  EXPECT_EQ(chatter.Position(), gap);
  const auto texts = [&] { return Texts(chatter.Read(history, history.Available(), {60, 1, 0})); };
  EXPECT_EQ(texts(), std::vector<std::string>{"CQ"});
  EXPECT_FALSE(chatter.Flush().has_value());
  // Read again from the start, as after a frame: the same keying, read whole.
  chatter.Restart(0);
  EXPECT_EQ(texts(), (std::vector<std::string>{"TEST", "CQ"}));
  EXPECT_EQ(chatter.Position(), history.Available());
}

TEST(ChatterDecoder, FindsTheWholeHeaderInALineBlanksNotCounted) {
  struct Case {
    std::string_view text;
    std::size_t start;
  };
  const Case cases[] = {
      {"DE QZ7KTRKIRAV 02", 3}, {"QZ7 KTR KIRAV", 0},
      {"QQZ7KTRKIRAV", 1},      {"QZ7KTRKIRA", 10},  // not whole: none
      {"QZ7KTRKIRAX", 11},      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HeaderStartInChatter(c.text), c.start) << c.text;
}

}  // namespace
}  // namespace kirav::audio
