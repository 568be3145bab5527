#pragma once
// Example beacon frames used across the suites.
#include <array>
#include <string>

#include "decoding/Channels.h"

namespace kirav::test {

// header 02 00012345 A5 03 01 00 02 05 1F40 FF9C 0FA0 FFF6 61A8 0CE4
inline const std::string kMode2Frame =
    "QZ7KTRKIRAV0200012345A50301000205"
    "1F40FF9C0FA0FFF661A80CE4";
// header 04 00012345 A5 0301000205 1F40 FC18 03E8 0CE4
inline const std::string kMode4Frame =
    "QZ7KTRKIRAV0400012345A50301000205"
    "1F40FC1803E80CE4";
// header 08 00012345 A5 0000000400 0CE4
inline const std::string kMode8Frame =
    "QZ7KTRKIRAV0800012345A50000000400"
    "0CE4";

// What the three frames above decode to, channel by channel.
using Values = std::array<double, kChannelCount>;
inline const Values kMode2Values = {74565,       1,
                                    0,           4,
                                    0,           32,
                                    0,           128,
                                    3,           1,
                                    0,           2,
                                    5,           8000 * 0.001,
                                    -100,        4000 * 0.001,
                                    -10 * 0.001, 25000 * 0.001,
                                    3300 * 0.001};
inline const Values kMode4Values = {
    74565,        1, 0, 4, 0, 32, 0, 128, 3, 1, 0, 2, 5, 8000 * 0.001, -1000 * 0.001, 1000 * 0.001,
    3300 * 0.001, 0, 0};
inline const Values kMode8Values = {74565, 165, 1024, 3300.0 / 1000};

// Joins lines with CR LF.
inline std::string CrLf(std::initializer_list<std::string> lines) {
  std::string out;
  bool first = true;
  for (const auto& line : lines) {
    if (!first) out += "\r\n";
    out += line;
    first = false;
  }
  return out;
}

std::string ReadTestData(const std::string& name);

}  // namespace kirav::test
