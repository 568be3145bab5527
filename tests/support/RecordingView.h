#pragma once
// A decode view that writes down every request, in order.
#include <string>
#include <vector>

#include "decoding/DecodeView.h"

namespace kirav::test {

class RecordingView final : public DecodeView {
 public:
  void ApplyDefaultLayout() override { calls.emplace_back("default"); }
  void ApplyGyroLayout() override { calls.emplace_back("gyro"); }
  void SetModeLabel(const std::string& text) override { calls.push_back("label " + text); }
  void RefreshAfterDecode() override { calls.emplace_back("refresh"); }

  std::vector<std::string> calls;
};

}  // namespace kirav::test
