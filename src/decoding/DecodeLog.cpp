#include "decoding/DecodeLog.h"

#include <cstdint>
#include <string>

#include "decoding/AtomicFile.h"

namespace kirav {

std::filesystem::path DecodeLogPath(const DecodeLogPlace& place) {
  std::string date;
  date.reserve(place.shortDate.size());
  for (char c : place.shortDate) {
    if (c != '/') date += c;
  }
  return place.folder / ("kirav_" + date + ".txt");
}

bool WriteDecodeLog(const DecodeLogPlace& place, std::string_view text) {
  return WriteFileAtomically(DecodeLogPath(place), {text, std::string_view("\r\n")}).ok;
}

std::filesystem::path KeepDecodeLog(const DecodeLogPlace& place) {
  namespace fs = std::filesystem;
  // What an empty text leaves in the log: its one line break.
  constexpr std::uintmax_t kEmptyLogSize = 2;
  // Past this many kept logs in a day the oldest names are not searched for a free one.
  constexpr int kMostKeptLogs = 10000;
  const fs::path log = DecodeLogPath(place);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(log, error);
  if (error || !fs::exists(status)) return {};
  if (fs::is_regular_file(status) && fs::file_size(log, error) <= kEmptyLogSize && !error)
    return {};
  const std::string stem = log.stem().string();
  for (int n = 1; n <= kMostKeptLogs; ++n) {
    const fs::path kept = log.parent_path() / (stem + "." + std::to_string(n) + ".txt");
    if (fs::exists(fs::symlink_status(kept, error))) continue;
    fs::rename(log, kept, error);
    return error ? fs::path() : kept;
  }
  return {};
}

}  // namespace kirav
