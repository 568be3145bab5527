#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decoding/BeaconDecoder.h"
#include "decoding/LineBreaker.h"
#include "decoding/RecordTable.h"

namespace kirav {
namespace {

// Frames as the satellite keys them: blanks between the groups.
const std::string F2 = "QZ7KTRKIRAV 02 00012345 A5 0301000205 1F40 FF9C 0FA0 FFF6 61A8 0CE4";
const std::string F4 = "QZ7KTRKIRAV 04 00012346 A5 0301000205 1F40 FC18 03E8 0CE4";
const std::string F8 = "QZ7KTRKIRAV 08 00012347 A5 0000000400 0CE4";
const std::string F2Glued = "QZ7KTRKIRAV0200012345A503010002051F40FF9C0FA0FFF661A80CE4";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

struct Garble {
  const char* name;
  std::string in;
  std::string out;
};

TEST(LineBreaker, PutsEveryFrameAndTheChatterOnLinesOfTheirOwn) {
  const std::string body2 = F2.substr(11);
  const Garble cases[] = {
      {"one line pass", "VVV DE QB8XR " + F2 + " " + F4 + " " + F8 + " QB8XR K",
       "VVV DE QB8XR\n" + F2 + "\n" + F4 + "\n" + F8 + "\nQB8XR K"},
      {"already broken", "VVV\n" + F2 + "\n" + F4 + "\n", "VVV\n" + F2 + "\n" + F4 + "\n"},
      {"CR LF text", "CQ\r\nVVV " + F2 + " K\r\n", "CQ\r\nVVV\r\n" + F2 + "\r\nK\r\n"},
      {"header split by blanks", "CQ QZ7KT RKIRAV" + body2, "CQ\nQZ7KT RKIRAV" + body2},
      {"lower case", "vvv qz7ktrkirav 02 00012345", "vvv\nqz7ktrkirav 02 00012345"},
      {"one letter wrong", "VVV QZ7KTRKIRTV" + body2, "VVV\nQZ7KTRKIRAV" + body2},
      {"first letter wrong", "VVV XZ7KTRKIRAV" + body2, "VVV X\nQZ7KTRKIRAV" + body2},
      {"letter dropped", "K QZ7KTRKIRV" + body2, "K\nQZ7KTRKIRAV" + body2},
      {"first letter dropped", "K Z7KTRKIRAV" + body2, "K\nQZ7KTRKIRAV" + body2},
      {"letter added", "K QZ7KTRKKIRAV" + body2, "K\nQZ7KTRKIRAV" + body2},
      {"garbled header at line start", "QZ7KTRKIRTV" + body2, "QZ7KTRKIRAV" + body2},
      {"garbled header without fitting fields", "K QZ7KTRKIRTV 02 HELLO THERE",
       "K QZ7KTRKIRTV 02 HELLO THERE"},
      {"garbled header with a mode of no layout", "K QZ7KTRKIRTV 05" + body2.substr(3),
       "K QZ7KTRKIRTV 05" + body2.substr(3)},
      {"headers glued", "QZ7KTRKIRAVQZ7KTRKIRAV" + body2, "QZ7KTRKIRAV\nQZ7KTRKIRAV" + body2},
      {"character added right after the header", "VVV QZ7KTRKIRAVX" + body2,
       "VVV\nQZ7KTRKIRAV" + body2},
      {"character added right after the header, glued", "QZ7KTRKIRAV0" + F2Glued.substr(11),
       F2Glued},
      {"header at the very end", "VVV QZ7KTRKIRAV", "VVV\nQZ7KTRKIRAV"},
      {"chatter glued to the end", F2Glued + "VVVDE", F2Glued + "\nVVVDE"},
      {"frame short by one, chatter after a blank", Replace(F2, "FF9C", "FF9") + " VVV",
       Replace(F2, "FF9C", "FF9") + "\nVVV"},
      {"frame long by one, chatter after a blank", Replace(F2, "FF9C", "FF9CC") + " VVV",
       Replace(F2, "FF9C", "FF9CC") + "\nVVV"},
      {"a call's end after the frame", F2 + " K", F2 + "\nK"},
      {"a character or two glued to the frame stay", F2Glued + "K", F2Glued + "K"},
      {"unknown mode: nothing after the header is cut", "A QZ7KTRKIRAV 55 1234 VVV",
       "A\nQZ7KTRKIRAV 55 1234 VVV"},
      {"no header", "CQ CQ DE QB8XR QB8XR K\nVVV", "CQ CQ DE QB8XR QB8XR K\nVVV"},
      {"empty", "", ""},
      {"binary junk", std::string("\x00\xff\x01QZ\x80Q\r", 9),
       std::string("\x00\xff\x01QZ\x80Q\r", 9)},
  };
  for (const Garble& c : cases) {
    EXPECT_EQ(BreakLinesAtHeaders(c.in), c.out) << c.name;
  }
}

// A frame whose mode was misread as a shorter mode's runs on past that mode's length: cut
// there, its first fields would look whole and its last ones would become chatter. After the
// break every value is marked at least as the decode of the unbroken line marks it.
TEST(LineBreaker, NeverMarksLessOfAFrameThanTheUnbrokenLine) {
  const std::string body2 = F2Glued.substr(13);  // the mode-2 frame after its mode
  const std::string grouped2 = F2.substr(14);
  const std::string body4 = Replace(F4, " ", "").substr(13);
  struct Case {
    const char* name;
    std::string line;
  };
  const Case cases[] = {
      {"mode 2 read as 04", "QZ7KTRKIRAV04" + body2},
      {"mode 2 read as 08", "QZ7KTRKIRAV08" + body2},
      {"mode 2 read as 04, grouped", "QZ7KTRKIRAV 04" + grouped2},
      {"mode 4 read as 08", "QZ7KTRKIRAV08" + body4},
      {"a 4 added after the mode's 0", "QZ7KTRKIRAV04" + std::string("2") + body2},
      {"an 8 added after the mode's 0, then chatter",
       "QZ7KTRKIRAV08" + std::string("2") + body2 + " K"},
      {"a mode's 2 read as 0, the time opening with 4", "QZ7KTRKIRAV004" + body2.substr(1)},
  };
  for (const Case& c : cases) {
    RecordTable unbroken;
    RecordTable broken;
    DecodeBeaconText(WithCrLfLineBreaks(c.line), unbroken);
    DecodeBeaconText(WithCrLfLineBreaks(BreakLinesAtHeaders(c.line)), broken);
    ASSERT_GE(broken.FrameCount(), 1) << c.name;
    const std::uint32_t before = unbroken.Record(1)->doubtful;
    EXPECT_EQ(broken.Record(1)->doubtful & before, before)
        << c.name << ": " << BreakLinesAtHeaders(c.line);
  }
}

// The channels that the decode of `frame` as a line of its own marks and that the decode of
// `text` (the frame, with chatter after it or not) after breaking leaves unmarked with
// another value than was keyed; 0 when `frame` decodes to no frame.
std::uint32_t MarksLostByBreaking(const std::string& frame, const std::string& text,
                                  const TelemetryRecord& keyed) {
  RecordTable alone;
  RecordTable broken;
  DecodeBeaconText(WithCrLfLineBreaks(frame), alone);
  if (alone.FrameCount() == 0) return 0;
  DecodeBeaconText(WithCrLfLineBreaks(BreakLinesAtHeaders(text)), broken);
  if (broken.FrameCount() == 0) return alone.Record(1)->doubtful;
  const TelemetryRecord& after = *broken.Record(1);
  std::uint32_t lost = alone.Record(1)->doubtful & ~after.doubtful;
  for (ChannelIndex c = 0; c < kChannelCount; ++c) {
    const auto at = static_cast<std::size_t>(c);
    if (after.mode == keyed.mode && after.values[at] == keyed.values[at]) lost &= ~(1u << c);
  }
  return lost;
}

// Every single-character change of a frame (a character put in, taken out or replaced by
// one that a decoder confuses with it), broken alone or with chatter after it: breaking
// never marks less of it than its decode as a line of its own does.
TEST(LineBreaker, NoCorruptedFrameLosesAMarkByBreaking) {
  const std::string frames[] = {F2, F2Glued, F4, Replace(F4, " ", ""), F8, Replace(F8, " ", "")};
  const std::string others = "0248ABEFQZVX ";
  int lines = 0;
  for (const std::string& frame : frames) {
    RecordTable keyedTable;
    DecodeBeaconText(frame, keyedTable);
    const TelemetryRecord keyed = *keyedTable.Record(1);
    std::vector<std::string> corrupted;
    for (std::size_t at = 0; at <= frame.size(); ++at) {
      if (at < frame.size()) corrupted.push_back(std::string(frame).erase(at, 1));
      for (char c : others) {
        corrupted.push_back(std::string(frame).insert(at, 1, c));
        if (at < frame.size() && frame[at] != c) {
          std::string replaced = frame;
          replaced[at] = c;
          corrupted.push_back(replaced);
        }
      }
    }
    for (const std::string& line : corrupted) {
      for (const std::string& text : {line, line + " K", line + " DE QB8XR", line + "VVV"}) {
        ++lines;
        EXPECT_EQ(MarksLostByBreaking(line, text, keyed), 0u)
            << text << "\n -> " << BreakLinesAtHeaders(text);
      }
    }
  }
  EXPECT_GT(lines, 5000);
}

TEST(LineBreaker, CountsHeadersInsideLinesAndRepairs) {
  EXPECT_TRUE(PlanLineBreaks(F2 + "\n" + F4).Empty());
  EXPECT_FALSE(HasHeadersInsideLines(F2 + "\r\n" + F2Glued + "\r\n " + F4 + " K"));
  EXPECT_TRUE(HasHeadersInsideLines("VVV " + F2));
  EXPECT_TRUE(HasHeadersInsideLines(F2 + "\nK QZ7KTRKIRV" + F2.substr(11)));
  EXPECT_FALSE(HasHeadersInsideLines("K QZ7KTRKIRTV 02 HELLO THERE"));
  const LineBreakPlan plan = PlanLineBreaks("VVV " + F2 + " " + Replace(F4, "KIRAV", "KIRTV"));
  EXPECT_EQ(plan.headersInsideLines, 2);
  EXPECT_EQ(plan.headersRepaired, 1);
  // Only chatter to move: no header inside a line.
  EXPECT_EQ(PlanLineBreaks(F2 + " VVV DE QB8XR").headersInsideLines, 0);
}

TEST(LineBreaker, DoubtMaskFollowsThePiecesOfItsLine) {
  // Marks under the V of the chatter, the 2 of the mode and the last digit of the first frame.
  const std::string line = "VVV " + F2 + " K";
  std::string mask(line.size(), ' ');
  mask[1] = '?';
  mask[4 + 13] = '?';
  mask[4 + F2.size() - 1] = '?';
  const std::string out = BreakLinesAtHeaders(line + "\n" + mask + "\nCQ");
  std::string frameMask(F2.size(), ' ');
  frameMask[13] = '?';
  frameMask[F2.size() - 1] = '?';
  EXPECT_EQ(out, "VVV\n ?\n" + F2 + "\n" + frameMask + "\nK\nCQ");

  // A mask with no mark left for the last piece goes; a repaired header shifts the marks.
  const std::string garbled = "K QZ7KTRKIRV" + F2.substr(11);
  std::string mask2(garbled.size(), ' ');
  mask2[12 + 2] = '?';  // the 2 of the mode, one column left of its place in F2
  EXPECT_EQ(BreakLinesAtHeaders(garbled + "\r\n" + mask2),
            "K\r\n" + F2 + "\r\n" + std::string(13, ' ') + "?");
}

// Random texts of frames, garbled frames, chatter and junk, glued or apart.
std::string RandomText(std::mt19937& random) {
  const std::string frames[] = {F2, F4, F8, F2Glued};
  const std::string chatter[] = {"VVV", "DE QB8XR", "CQ", "K", "E E T", "QZ7KTR", "Q", "Z7"};
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string text;
  const int parts = 1 + pick(12);
  for (int i = 0; i < parts; ++i) {
    switch (pick(5)) {
      case 0:
      case 1: {
        std::string frame = frames[pick(4)];
        const int garbles = pick(3);
        for (int g = 0; g < garbles; ++g) {
          const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(frame.size())));
          const char any = "QZ7KTRIAV0123456789ABCDEF <>._"[pick(30)];
          switch (pick(3)) {
            case 0:
              frame.erase(at, 1);
              break;
            case 1:
              frame.insert(at, 1, any);
              break;
            default:
              frame[at] = any;
              break;
          }
        }
        text += frame;
        break;
      }
      case 2:
      case 3:
        text += chatter[pick(8)];
        break;
      default:
        for (int k = pick(6); k > 0; --k) {
          const char byte = static_cast<char>(random() % 256);
          text += byte == '?' ? '!' : byte;
        }
        break;
    }
    static const char* const kGaps[] = {"", " ", "  ", "\n", "\r\n"};
    text += kGaps[pick(5)];
  }
  return text;
}

// Every character outside the inserted breaks and repaired headers stays, in order: each edit
// only takes out blanks (and a garbled header), and puts in a line break and the header.
TEST(LineBreaker, KeepsEveryOtherCharacterInOrder) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(random);
    const LineBreakPlan plan = PlanLineBreaks(text);
    EXPECT_EQ(HasHeadersInsideLines(text), plan.headersInsideLines > 0) << text;
    std::size_t previousEnd = 0;
    for (const TextEdit& e : plan.edits) {
      ASSERT_GE(e.position, previousEnd) << text;
      ASSERT_LE(e.position + e.length, text.size());
      previousEnd = e.position + e.length;
      const std::string_view removed = std::string_view(text).substr(e.position, e.length);
      std::string_view put = e.replacement;
      ASSERT_NE(e.kind, TextEdit::Kind::kMaskRealigned) << text;
      if (put.starts_with("\r\n")) {
        put.remove_prefix(2);
      } else if (put.starts_with("\n")) {
        put.remove_prefix(1);
      } else {
        ASSERT_EQ(e.kind, TextEdit::Kind::kHeaderRepair) << text;
      }
      if (e.kind == TextEdit::Kind::kBreak) {
        EXPECT_TRUE(put.empty()) << text;
        EXPECT_EQ(removed.find_first_not_of(' '), std::string_view::npos) << text;
      } else {
        EXPECT_EQ(put, kBeaconHeader) << text;
        // Blanks, then at most the header and one added character, blanks among them.
        const std::size_t firstChar = removed.find_first_not_of(' ');
        ASSERT_NE(firstChar, std::string_view::npos);
        std::size_t chars = 0;
        for (char c : removed.substr(firstChar)) chars += c != ' ';
        EXPECT_GE(chars, kBeaconHeader.size() - 1) << text;
        EXPECT_LE(chars, kBeaconHeader.size() + 1) << text;
      }
    }
    const std::string broken = ApplyTextEdits(text, plan.edits);
    EXPECT_EQ(broken, BreakLinesAtHeaders(text));
    // Breaking again finds no header left inside a line or garbled.
    const LineBreakPlan again = PlanLineBreaks(broken);
    EXPECT_EQ(again.headersInsideLines, 0) << text;
    EXPECT_EQ(again.headersRepaired, 0) << text;
  }
}

TEST(LineBreaker, FinishesATenMegabyteLine) {
  std::string text;
  while (text.size() < 10'000'000) text += F2 + " VVV DE QB8XR ";
  const std::string broken = BreakLinesAtHeaders(text);
  RecordTable records;
  DecodeBeaconText(broken, records);
  EXPECT_EQ(records.FrameCount(), RecordTable::kMaxFrameCount);
  EXPECT_EQ(std::count(broken.begin(), broken.end(), '\n'),
            2 * static_cast<std::ptrdiff_t>(text.size() / (F2.size() + 14)) - 1);
}

}  // namespace
}  // namespace kirav
