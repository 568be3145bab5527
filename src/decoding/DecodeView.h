#pragma once
// What a decode pass asks of the window, and nothing more.
#include <string>

namespace kirav {

class DecodeView {
 public:
  virtual ~DecodeView() = default;
  // Default captions, units and visibility of the channel rows.
  virtual void ApplyDefaultLayout() = 0;
  // Channels 14 to 16 become the gyro rates; rows 17 and 18 are hidden.
  virtual void ApplyGyroLayout() = 0;
  // Shows a text such as "Mode (2)" in the mode label.
  virtual void SetModeLabel(const std::string& text) = 0;
  // The closing steps of every pass: browser, counter, selection, record and chart.
  virtual void RefreshAfterDecode() = 0;
};

// A view with nothing to change: for decoding without a window.
class NullDecodeView final : public DecodeView {
 public:
  void ApplyDefaultLayout() override {}
  void ApplyGyroLayout() override {}
  void SetModeLabel(const std::string&) override {}
  void RefreshAfterDecode() override {}
};

}  // namespace kirav
