// The gaps the audio decoder allows before a frame's characters, on known cases.
#include <gtest/gtest.h>

#include <vector>

#include "decoding/audio/FrameGaps.h"

namespace kirav::audio {
namespace {

TEST(FrameGaps, AllowsEveryWordSpaceAboveTheLetterGapWhereAFieldStarts) {
  EXPECT_EQ(FieldGapQuarters(3),
            (std::vector<int>{12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56}));
  // A stretched letter gap: word spaces start a whole dot above it.
  EXPECT_EQ(FieldGapQuarters(4.5), (std::vector<int>{18, 24, 28, 32, 36, 40, 44, 48, 52, 56}));
  EXPECT_EQ(FieldGapQuarters(5).front(), 20);
}

TEST(FrameGaps, KeepsTheWordSpaceThePathUsedMost) {
  struct Case {
    std::vector<int> path;
    int letter;
    std::vector<int> kept;
  };
  const Case cases[] = {
      // Seven-dot word spaces, one ten-dot one: the seven.
      {{12, 28, 12, 12, 28, 40, 12, 28}, 12, {12, 28}},
      // A compact frame: the letter gap alone.
      {{12, 12, 12}, 12, {12}},
      // Gaps of letter-gap length, off the dot grid or beyond the longest word space are no
      // word space.
      {{16, 16, 18, 18, 18, 60, 60, 60}, 16, {16}},
      {{18, 18, 40, 40, 24}, 18, {18, 40}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeepMostCommonWordGap(c.path, c.letter), c.kept);
}

}  // namespace
}  // namespace kirav::audio
