// The incremental decoder against a fresh pass of the same text, over seeded random edits.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Frames.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/IncrementalDecoder.h"

namespace kirav {
namespace {

// Why two tables differ, or "" when they are the same bit for bit.
std::string Difference(const RecordTable& a, const RecordTable& b) {
  if (a.FrameCount() != b.FrameCount()) {
    return "frame count " + std::to_string(a.FrameCount()) + " vs " +
           std::to_string(b.FrameCount());
  }
  if (a.Size() != b.Size()) return "size";
  for (int r = 1; r <= a.Size(); ++r) {
    const TelemetryRecord& x = *a.Record(r);
    const TelemetryRecord& y = *b.Record(r);
    const std::string at = " of record " + std::to_string(r);
    if (x.mode != y.mode) return "mode" + at;
    if (std::memcmp(x.values.data(), y.values.data(), sizeof x.values) != 0) return "values" + at;
    if (x.doubtful != y.doubtful) return "doubtful marks" + at;
    if ((x.received == nullptr) != (y.received == nullptr)) return "received" + at;
    if (x.received &&
        (x.received->line != y.received->line || x.received->fields != y.received->fields)) {
      return "characters received" + at;
    }
  }
  return "";
}

// Checks the decoder against a fresh pass of its text.
void ExpectSameAsFreshPass(const IncrementalDecoder& decoder, const std::string& expectedText,
                           const std::string& step) {
  ASSERT_EQ(decoder.Text(), expectedText) << step;
  ASSERT_EQ(decoder.Size(), expectedText.size()) << step;
  RecordTable fresh;
  const DecodeResult result = DecodeBeaconText(expectedText, fresh);
  ASSERT_EQ(Difference(decoder.Records(), fresh), "") << step;
  ASSERT_TRUE(decoder.Result() == result) << step;
}

std::string WithTime(std::string frame, unsigned time) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", time);
  frame.replace(13, 8, digits);
  return frame;
}

// Pieces of decoder text: frames of every mode at rising times (some out of step, garbled,
// spaced, cut), doubt masks, chatter, line breaks of both kinds.
class Pieces {
 public:
  explicit Pieces(unsigned seed) : random_(seed) {}

  std::string Line() {
    const unsigned time = 100 + 30 * step_++;
    switch (Pick(12)) {
      case 0:
        return WithTime(test::kMode2Frame, time);
      case 1:
        return WithTime(test::kMode4Frame, time);
      case 2:
        return WithTime(test::kMode8Frame, time);
      case 3:
        return WithTime(test::kMode2Frame, time * 7);  // out of step
      case 4:
        return "   ?        ?";  // a doubt mask
      case 5:
        return "?";
      case 6:
        return "CQ CQ DE QB8XR";
      case 7:
        return "";
      case 8: {
        std::string f = WithTime(test::kMode2Frame, time);
        f[20 + Pick(30)] = 'X';  // garbled
        return f;
      }
      case 9:
        return "qz7ktrkirav 04 " + WithTime(test::kMode4Frame, time).substr(13);
      case 10:
        return WithTime(test::kMode2Frame, time).substr(0, 13 + Pick(40));
      default:
        return WithTime(test::kMode4Frame, time) + "0";  // not a gyro frame
    }
  }

  std::string Text(std::size_t lines) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
      text += Line();
      text += Pick(5) == 0 ? "\r\n" : "\n";
    }
    return text;
  }

  // A short insertion: a character, a line break, or a line.
  std::string Insertion() {
    static const char* const kChars[] = {"\n", "\r", "\r\n", " ", "?", "0", "F", "Q", "x", "<.-.>"};
    switch (Pick(3)) {
      case 0:
        return kChars[Pick(std::size(kChars))];
      case 1:
        return Line() + "\n";
      default:
        return Text(1 + Pick(4));
    }
  }

  std::size_t Pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

 private:
  std::mt19937 random_;
  unsigned step_ = 0;
};

struct EditCase {
  const char* name;
  unsigned seed;
  std::size_t startLines;
  int edits;
};

// Random inserts, deletes, replace-all, and edits taken back (as undo and redo do), each
// checked against a fresh pass.
TEST(IncrementalDecoder, RandomEditsMatchAFreshPass) {
  const EditCase cases[] = {
      {"small texts, every kind of edit", 1, 6, 400},
      {"another seed", 2, 0, 400},
      {"edits in the middle of a large text", 3, 3000, 150},
  };
  for (const EditCase& c : cases) {
    Pieces pieces(c.seed);
    std::string text = pieces.Text(c.startLines);
    IncrementalDecoder decoder;
    decoder.Reset(text);
    ExpectSameAsFreshPass(decoder, text, std::string(c.name) + ", start");
    struct Done {
      std::size_t position;
      std::string removed;
      std::string inserted;
    };
    std::vector<Done> history;
    for (int e = 0; e < c.edits; ++e) {
      const std::size_t kind = pieces.Pick(10);
      std::size_t position = text.empty() ? 0 : pieces.Pick(text.size() + 1);
      std::size_t removed = 0;
      std::string inserted;
      if (kind < 4) {
        inserted = pieces.Insertion();
      } else if (kind < 7) {
        removed = std::min<std::size_t>(text.size() - position, pieces.Pick(kind == 6 ? 400 : 8));
      } else if (kind == 7) {
        removed = std::min<std::size_t>(text.size() - position, pieces.Pick(60));
        inserted = pieces.Insertion();
      } else if (kind == 8 && !history.empty()) {
        // Undo the last edit, then (now and then) redo it.
        const Done last = history.back();
        history.pop_back();
        position = last.position;
        removed = last.inserted.size();
        inserted = last.removed;
        if (pieces.Pick(2) == 0) {
          text.replace(position, removed, inserted);
          decoder.Edit(position, removed, inserted);
          ExpectSameAsFreshPass(decoder, text, std::string(c.name) + ", undo " + std::to_string(e));
          removed = last.removed.size();
          inserted = last.inserted;
        }
      } else if (pieces.Pick(20) == 0) {
        position = 0;
        removed = text.size();
        inserted = pieces.Text(pieces.Pick(30));
      } else {
        inserted = pieces.Insertion();
      }
      history.push_back({position, text.substr(position, removed), inserted});
      text.replace(position, removed, inserted);
      decoder.Edit(position, removed, inserted);
      ExpectSameAsFreshPass(decoder, text, std::string(c.name) + ", edit " + std::to_string(e));
      if (HasFatalFailure()) return;
    }
  }
}

// An edit on a doubt mask or on a neighbour's time judges the frames around it again.
TEST(IncrementalDecoder, MasksAndNeighbouringTimesAreJudgedAgain) {
  const std::string a = WithTime(test::kMode2Frame, 100);
  const std::string b = WithTime(test::kMode2Frame, 130);
  const std::string c = WithTime(test::kMode2Frame, 160);
  const std::string d = WithTime(test::kMode2Frame, 190);
  std::string text = a + "\n" + b + "\n" + c + "\n" + d;
  IncrementalDecoder decoder;
  decoder.Reset(text);
  EXPECT_FALSE(decoder.Records().Record(2)->IsDoubtful(0));

  struct Step {
    const char* name;
    std::string from;
    std::string to;
    int record;
    ChannelIndex channel;
    bool doubtful;
  };
  const Step steps[] = {
      {"a mask under frame 2 marks its time", b + "\n", b + "\n             ?\n", 2, 0, true},
      {"the mask taken away", b + "\n             ?\n", b + "\n", 2, 0, false},
      {"its own time out of step", "00000082", "00500082", 2, 0, true},
      {"set right again", "00500082", "00000082", 2, 0, false},
      {"the last frame before its neighbour", "000000BE", "00000010", 4, 0, true},
  };
  for (const Step& s : steps) {
    const std::size_t at = text.find(s.from);
    ASSERT_NE(at, std::string::npos) << s.name;
    text.replace(at, s.from.size(), s.to);
    decoder.Edit(at, s.from.size(), s.to);
    EXPECT_EQ(decoder.Records().Record(s.record)->IsDoubtful(s.channel), s.doubtful) << s.name;
    ExpectSameAsFreshPass(decoder, text, s.name);
  }
}

// The records' revision tells the window whether a plot of them can have changed: lines that
// decode to the records they gave before leave it alone, even beside a time marked out of step.
TEST(IncrementalDecoder, RevisionChangesOnlyWithTheRecords) {
  const std::string a = WithTime(test::kMode2Frame, 100);
  const std::string b = WithTime(test::kMode2Frame, 0x500);  // out of step between a and c
  const std::string c = WithTime(test::kMode2Frame, 160);
  std::string text = "CQ\n" + a + "\n" + b + "\nE E\n" + c + "\n73";
  IncrementalDecoder decoder;
  decoder.Reset(text);
  ASSERT_TRUE(decoder.Records().Record(2)->IsDoubtful(0));

  struct Step {
    const char* name;
    std::string from;
    std::string to;
    bool changes;
  };
  const Step steps[] = {
      {"a key typed on the last line", "73", "73 E", false},
      {"a key typed under the marked frame", "E E", "E E T", false},
      {"a frame retyped as it was", b, b, false},
      {"a blank line put between two frames", a + "\n", a + "\n\n", false},
      {"a frame's value changed", "00000500", "00000090", true},
      {"the last frame cut short", c, c.substr(0, 20), true},
      {"a frame deleted", a + "\n", "", true},
  };
  for (const Step& s : steps) {
    const std::uint64_t before = decoder.RecordsRevision();
    const std::size_t at = text.find(s.from);
    ASSERT_NE(at, std::string::npos) << s.name;
    text.replace(at, s.from.size(), s.to);
    decoder.Edit(at, s.from.size(), s.to);
    EXPECT_EQ(decoder.RecordsRevision() != before, s.changes) << s.name;
    ExpectSameAsFreshPass(decoder, text, s.name);
  }
  const std::uint64_t before = decoder.RecordsRevision();
  decoder.Reset("");
  EXPECT_NE(decoder.RecordsRevision(), before) << "a text decoded afresh";
}

// Typing at the end of a long text decodes only its last lines; an edit that crosses the
// table's limit is still right.
TEST(IncrementalDecoder, TypingAtTheEndDecodesOnlyTheEndAndTheLimitHolds) {
  std::string text;
  for (int i = 0; i < RecordTable::kMaxFrameCount - 1; ++i) text += test::kMode8Frame + "\n";
  IncrementalDecoder decoder;
  decoder.Reset(text);
  const std::size_t lines = decoder.LineCount();
  decoder.Append("Q");
  EXPECT_GE(decoder.LastDecodedFrom(), lines - 2);
  text += "Q";
  for (const std::string& more :
       {std::string("Z7KTRKIRAV02\n"), test::kMode2Frame + "\n", test::kMode4Frame + "\n"}) {
    decoder.Append(more);
    text += more;
    ExpectSameAsFreshPass(decoder, text, "appended " + more);
  }
  EXPECT_EQ(decoder.Result().framesNotKept, 2u);
  // Deleting the first frame brings the last one into the table.
  decoder.Edit(0, test::kMode8Frame.size() + 1, "");
  text.erase(0, test::kMode8Frame.size() + 1);
  ExpectSameAsFreshPass(decoder, text, "first frame deleted");
  EXPECT_EQ(decoder.Result().framesNotKept, 1u);
  EXPECT_EQ(decoder.Result().layout, (LayoutChoice{ChannelLayout::kGyro, 4}));
}

}  // namespace
}  // namespace kirav
