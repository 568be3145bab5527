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

}  // namespace kirav
