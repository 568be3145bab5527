#pragma once
// A keyboard and mouse that tests press and release by hand.
#include <array>

#include "window/KeyState.h"

namespace kirav::test {

class FakeKeys final : public KeySource {
 public:
  bool IsDown(Key key) const override { return down_[Slot(key)]; }
  std::uint64_t PressCount(Key key) const override { return presses_[Slot(key)]; }

  void Press(Key key) {
    down_[Slot(key)] = true;
    ++presses_[Slot(key)];
  }
  void Release(Key key) { down_[Slot(key)] = false; }

 private:
  static std::size_t Slot(Key key) { return key == Key::kShift ? 0 : 1; }
  std::array<bool, 2> down_{};
  std::array<std::uint64_t, 2> presses_{};
};

}  // namespace kirav::test
