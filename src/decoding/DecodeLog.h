#pragma once
// The day's decode log: the latest decoded text, kept beside the program.
#include <filesystem>
#include <string>
#include <string_view>

namespace kirav {

struct DecodeLogPlace {
  std::filesystem::path folder;
  // Today's date as the user's short-date text, such as 12/11/2024.
  std::string shortDate;
};

// folder/kirav_<short date without "/">.txt
std::filesystem::path DecodeLogPath(const DecodeLogPlace& place);

// Replaces the day's log with the text and one CR LF. The new file is written beside the
// old one and renamed over it, so a failed write leaves the previous log whole. Returns
// false when nothing could be written.
bool WriteDecodeLog(const DecodeLogPlace& place, std::string_view text);

// Keeps the day's log as it stands under the next free name folder/kirav_<date>.N.txt (N from
// 1), so that the next write does not take away the text it holds. A log that is missing or
// holds no text (only the line break of an empty text) is left alone. Returns the name it
// was kept under, or an empty path when it was not kept.
std::filesystem::path KeepDecodeLog(const DecodeLogPlace& place);

}  // namespace kirav
