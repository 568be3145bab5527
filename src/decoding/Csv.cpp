#include "decoding/Csv.h"

#include <array>
#include <charconv>

namespace kirav {

std::string ShortestDouble(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return {buffer.data(), result.ptr};
}

std::string RecordsCsv(const RecordTable& records) {
  std::string out = "Record,Mode";
  for (std::string_view caption : kDefaultCaptions) {
    out += ',';
    out += caption;
  }
  out += '\n';
  for (int r = 1; r <= records.FrameCount(); ++r) {
    const TelemetryRecord* record = records.Record(r);
    if (record == nullptr) break;
    out += std::to_string(r);
    out += ',';
    out += std::to_string(record->mode);
    for (double value : record->values) {
      out += ',';
      out += ShortestDouble(value);
    }
    out += '\n';
  }
  return out;
}

}  // namespace kirav
