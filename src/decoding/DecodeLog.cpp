#include "decoding/DecodeLog.h"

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

}  // namespace kirav
