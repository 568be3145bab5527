/*
 * Builds the CSV text of a pass. RecordsCsv starts from CsvHeader, then walks the records from
 * number 1, writing each one's number, mode, its values through ShortestDouble and the captions of
 * its doubtful channels from DoubtfulCaptions.
 */
#include "decoding/Csv.h"

#include <array>
#include <charconv>

namespace kirav {

std::string ShortestDouble(double value) {
  std::array<char, 32> buffer{};
  // std::to_chars with no format or precision writes the shortest form that reads back as the same
  // double.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return {buffer.data(), result.ptr};
}

std::string CsvHeader() {
  std::string out = "Record,Mode";
  for (ChannelIndex c = 0; c < kChannelCount; ++c) {
    out += ',';
    out += kDefaultCaptions[static_cast<std::size_t>(c)];
    // Channel 14, for example, reads "Battery Curr / Gyro X", because mode 4 renames it and mode 8
    // leaves it as it is.
    for (int mode : {4, 8}) {
      const std::string_view other = CaptionInMode(mode, c);
      if (other != kDefaultCaptions[static_cast<std::size_t>(c)]) {
        out += " / ";
        out += other;
      }
    }
  }
  out += ",Doubtful\n";
  return out;
}

std::string DoubtfulCaptions(const TelemetryRecord& record) {
  std::string out;
  for (ChannelIndex c = 0; c < kChannelCount; ++c) {
    if (!record.IsDoubtful(c)) continue;
    // The "; " goes only between captions, so a record with no doubtful channel leaves an empty
    // last column.
    if (!out.empty()) out += "; ";
    out += CaptionInMode(record.mode, c);
  }
  return out;
}

std::string RecordsCsv(const RecordTable& records) {
  std::string out = CsvHeader();
  for (int r = 1; r <= records.FrameCount(); ++r) {
    const TelemetryRecord* record = records.Record(r);
    // A missing record ends the rows; no record after it is written.
    if (record == nullptr) break;
    out += std::to_string(r);
    out += ',';
    out += std::to_string(record->mode);
    for (double value : record->values) {
      out += ',';
      out += ShortestDouble(value);
    }
    out += ',';
    out += DoubtfulCaptions(*record);
    out += '\n';
  }
  return out;
}

}  // namespace kirav
