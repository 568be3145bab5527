#pragma once
// The beacon text the benchmarks decode: N mode-2 frames with the kind of noise lines a CW
// decoder prints between them.
#include <cstdio>
#include <string>
#include <string_view>

namespace kirav::bench {

// Each line ends in `lineEnd`. The last field, channel 18, wanders slowly and jitters from
// frame to frame, so a plot of it has something to draw.
inline std::string BeaconText(int frames, std::string_view lineEnd) {
  static const char* kNoise[] = {"", "CQ CQ DE QB8XR K", "12:04:31 <noise> E E T", "QZ7KTR", "vvv"};
  std::string text;
  text.reserve(static_cast<std::size_t>(frames) * 72 + 16);
  for (int i = 0; i < frames; ++i) {
    text += kNoise[i % 5];
    text += lineEnd;
    char frame[64];
    std::snprintf(frame, sizeof frame, "QZ7KTRKIRAV02%08XA50301000205%04X%04X0FA0FFF661A8%04X",
                  static_cast<unsigned>(40000 + 30 * i), static_cast<unsigned>(i & 0x7FFF),
                  static_cast<unsigned>((i * 7) & 0xFFFF),
                  static_cast<unsigned>(0x0C00 + (i / 97) % 40 * 24 + (i * 37) % 97));
    text += frame;
    text += lineEnd;
  }
  return text;
}

}  // namespace kirav::bench
