#include <gtest/gtest.h>

#include "FakeKeys.h"
#include "window/KeyState.h"

namespace kirav {
namespace {

TEST(KeyState, OnOnlyWhenDownAndPressedSinceTheLastQuery) {
  test::FakeKeys keys;
  KeyState state(keys);
  EXPECT_FALSE(state.IsNewlyDown(Key::kShift));  // never pressed

  keys.Press(Key::kShift);
  EXPECT_TRUE(state.IsNewlyDown(Key::kShift));
  EXPECT_FALSE(state.IsNewlyDown(Key::kShift));  // still held, no new press

  keys.Release(Key::kShift);
  keys.Press(Key::kShift);
  keys.Release(Key::kShift);
  EXPECT_FALSE(state.IsNewlyDown(Key::kShift));  // pressed since, but up now
  keys.Press(Key::kShift);
  EXPECT_TRUE(state.IsNewlyDown(Key::kShift));
}

TEST(KeyState, EachKeyKeepsItsOwnPresses) {
  test::FakeKeys keys;
  KeyState state(keys);
  keys.Press(Key::kRightButton);
  keys.Press(Key::kShift);
  EXPECT_TRUE(state.IsNewlyDown(Key::kShift));
  EXPECT_TRUE(state.IsNewlyDown(Key::kRightButton));  // the Shift query took nothing from it
  EXPECT_FALSE(state.IsNewlyDown(Key::kRightButton));
}

}  // namespace
}  // namespace kirav
