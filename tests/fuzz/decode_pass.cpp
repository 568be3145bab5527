// The decode pass over any text: it neither crashes nor hangs, counts exactly the header
// lines (held at 32767, the rest told as not kept), keeps every record past the table's end
// unreadable, leaves the records past the count at zero, and gives the same result when the same
// text is decoded again.
//
// An input that starts with '*' and one count byte n is repeated 1 + n % 16 times, enough to
// pass record 100; with n = 255 and a unit of at most 16 bytes, just often enough to pass the
// frame count's limit. Short inputs so reach both, while most runs stay small and fast.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/HexReader.h"
#include "decoding/RecordTable.h"

namespace {

using kirav::RecordTable;

constexpr int kUnchecked = -1;

// Header lines found the plain way: split at LF (or CR LF), drop blanks, upper-case, compare. For
// each, the mode its characters 12 and 13 give (unchecked when a byte beyond ASCII stands
// among the first 13, whose counting is the decoder's own business).
std::vector<int> ReferenceFrameModes(std::string_view text) {
  std::vector<int> modes;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    // Lines end at LF, a CR just before it belonging to the line break.
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) lf = text.size();
    const std::size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
    line.clear();
    for (char c : text.substr(start, end - start)) {
      if (c == ' ') continue;
      line += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      if (line.size() == 13) break;
    }
    if (line.starts_with(kirav::kBeaconHeader)) {
      const bool ascii = std::none_of(line.begin(), line.end(), [](char c) { return c < 0; });
      modes.push_back(ascii ? kirav::ParseHex(std::string_view(line).substr(11)) : kUnchecked);
    }
    start = lf + 1;
  }
  return modes;
}

std::string InputText(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size < 3 || bytes[0] != '*') return std::string(bytes);
  const std::string_view unit = bytes.substr(2);
  std::size_t times = 1 + data[1] % 16u;
  if (data[1] == 255 && unit.size() <= 16) {
    const std::size_t frames = ReferenceFrameModes(unit).size();
    times = frames == 0 ? 1 : (RecordTable::kMaxFrameCount + frames) / frames;
  }
  std::string text;
  text.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// Every value and mode of records 1 to Size(), bit for bit.
bool SameRecords(const RecordTable& a, const RecordTable& b) {
  if (a.Size() != b.Size() || a.FrameCount() != b.FrameCount()) return false;
  for (int r = 1; r <= a.Size(); ++r) {
    const kirav::TelemetryRecord* x = a.Record(r);
    const kirav::TelemetryRecord* y = b.Record(r);
    if (x->mode != y->mode ||
        std::memcmp(x->values.data(), y->values.data(), sizeof(x->values)) != 0) {
      return false;
    }
  }
  return true;
}

void CheckTable(const RecordTable& table, const std::vector<int>& modes) {
  const int expectedCount =
      std::min(static_cast<int>(modes.size()), int{RecordTable::kMaxFrameCount});
  FUZZ_CHECK(table.FrameCount() == expectedCount);
  // Frame r of the text goes into record r.
  for (int r = 1; r <= expectedCount; ++r) {
    const int mode = modes[static_cast<std::size_t>(r - 1)];
    if (mode != kUnchecked) FUZZ_CHECK(table.Mode(r) == mode);
  }
  const int size = table.Size();
  FUZZ_CHECK(size == std::max(RecordTable::kFixedRecords, expectedCount));
  for (int r : {-1, 0, size + 1, size + 100, 40000}) {
    FUZZ_CHECK(table.Record(r) == nullptr);
    FUZZ_CHECK(!table.Mode(r).has_value());
    for (kirav::ChannelIndex c = 0; c < kirav::kChannelCount; ++c) {
      FUZZ_CHECK(!table.ReadChannel(r, c).has_value());
    }
  }
  // Each pass decodes afresh, so nothing stands in the records no frame of it reached.
  for (int r = expectedCount + 1; r <= size; ++r) {
    const kirav::TelemetryRecord* record = table.Record(r);
    FUZZ_CHECK(record->mode == 0);
    for (double v : record->values) FUZZ_CHECK(v == 0.0);
  }
  FUZZ_CHECK(!table.ReadChannel(1, -1).has_value());
  FUZZ_CHECK(!table.ReadChannel(1, kirav::kChannelCount).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = InputText(data, size);
  const std::vector<int> modes = ReferenceFrameModes(text);

  RecordTable table;
  const kirav::DecodeResult summary = kirav::DecodeBeaconText(text, table);
  FUZZ_CHECK(summary.frameCount == table.FrameCount());
  // Every header line is either counted or told as not kept.
  FUZZ_CHECK(static_cast<std::size_t>(table.FrameCount()) + summary.framesNotKept == modes.size());
  CheckTable(table, modes);
  const RecordTable afterFirst = table;

  FUZZ_CHECK(kirav::DecodeBeaconText(text, table) == summary);
  CheckTable(table, modes);
  FUZZ_CHECK(SameRecords(table, afterFirst));
  return 0;
}
