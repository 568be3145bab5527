// Arriving bytes become whole UTF-8 characters in the encoding decided once per file, and
// lines broken at headers as they come, whatever the pieces they arrive in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frames.h"
#include "decoding/LineBreaker.h"
#include "decoding/TextFeed.h"

namespace kirav {
namespace {

// Everything the feed settles, the bytes given in pieces of `size`.
std::string Fed(TextFeed& feed, const std::string& bytes, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += size) {
    text += feed.Take(std::string_view(bytes).substr(i, size)).settled;
  }
  return text + feed.Finish().settled;
}

TEST(TextFeed, DecidesTheEncodingOncePerFile) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"ASCII", "VVV\nK\n", "VVV\nK\n"},
      {"UTF-8", "Caf\xC3\xA9\nCaf\xC3\xA9\n", "Caf\xC3\xA9\nCaf\xC3\xA9\n"},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF"
       "Caf\xC3\xA9\n",
       "Caf\xC3\xA9\n"},
      // A mark does not make Latin-1 bytes UTF-8: the file reads as File > Open reads it.
      {"UTF-8 mark, then Latin-1",
       "\xEF\xBB\xBF"
       "Caf\xE9\n",
       "Caf\xC3\xA9\n"},
      {"Latin-1 throughout", "Caf\xE9\nCaf\xE9\n", "Caf\xC3\xA9\nCaf\xC3\xA9\n"},
      // Once UTF-8, a later stray byte stays (the text box shows it as U+FFFD).
      {"UTF-8, then a stray byte", "\xC3\xA9 \xE9", "\xC3\xA9 \xE9"},
      {"UTF-16 little-endian",
       std::string("\xFF\xFE"
                   "C\0\xE9\0\n\0=\xD8\x00\xDE",
                   12),
       "C\xC3\xA9\n\xF0\x9F\x98\x80"},
      {"UTF-16 big-endian, odd last byte", std::string("\xFE\xFF\0K\0", 5), "K\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, c.bytes.size()}) {
      TextFeed feed;
      EXPECT_EQ(Fed(feed, c.bytes, size), c.text) << c.what << ", pieces of " << size;
    }
  }
}

TEST(TextFeed, StartingOverDecidesAgain) {
  TextFeed feed;
  EXPECT_EQ(feed.Take("Caf\xE9\n").settled, "Caf\xC3\xA9\n");
  feed.StartOver();
  EXPECT_EQ(feed.Take("Caf\xC3").settled, "Caf");
  EXPECT_EQ(feed.Take("\xA9").settled, "\xC3\xA9");
}

TEST(TextFeed, BrokenAtHeadersTheUnfinishedLineShowsAsItReads) {
  const std::string onePass = "VVV " + test::kMode2Frame + " DE " + test::kMode4Frame + " K";
  TextFeed feed;
  feed.SetBreakAtHeaders(true);
  std::string settled;
  std::string tail;
  for (const char c : onePass) {
    const TextFeed::Piece piece = feed.Take(std::string(1, c));
    settled += piece.settled;
    tail = piece.tail;
  }
  EXPECT_EQ(settled, "");
  EXPECT_EQ(tail, BreakLinesAtHeaders(onePass));
  // The line break settles it, broken as the whole line is.
  const TextFeed::Piece piece = feed.Take("\nVVV");
  EXPECT_EQ(piece.settled, BreakLinesAtHeaders(onePass + "\n"));
  EXPECT_EQ(piece.tail, "VVV");
  EXPECT_EQ(feed.Finish().settled, "VVV");
}

}  // namespace
}  // namespace kirav
