#include "decoding/BeaconDecoder.h"

#include <array>
#include <cstring>

#include "decoding/HexReader.h"

namespace kirav {
namespace {

// The longest layout ends at character 57, and a gyro frame must be exactly 49 long.
constexpr std::size_t kLongestFrame = 57;
constexpr std::size_t kGyroFrameLength = 49;

// The first characters of a line after upper case and removal of blanks, and whether the
// whole normalised line is exactly a gyro frame's length.
class NormalisedLine {
 public:
  // Returns false as soon as the line cannot open with the beacon header.
  bool Read(std::string_view line) {
    size_ = 0;
    std::size_t length = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      if (byte == ' ') continue;
      // A character beyond ASCII counts once, whatever its UTF-8 length; it is never a
      // hexadecimal digit nor part of the header. A continuation byte within the header's
      // reach is a stray byte (a lead byte there has already failed the header): no frame.
      if ((byte & 0xC0u) == 0x80u) {
        if (length < kBeaconHeader.size()) return false;
        continue;
      }
      char c = static_cast<char>(byte);
      if (byte >= 0x80u) c = '\x80';
      else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (length < kBeaconHeader.size() && c != kBeaconHeader[length]) return false;
      if (size_ < chars_.size()) chars_[size_++] = c;
      ++length;
      if (length > kGyroFrameLength && size_ == chars_.size()) break;
    }
    length_ = length;
    return length >= kBeaconHeader.size();
  }

  // Characters first to first + width - 1 (counted from 1), cut at the end of the line.
  std::string_view Field(std::size_t first, std::size_t width) const {
    const std::size_t begin = first - 1;
    if (begin >= size_) return {};
    return {chars_.data() + begin, std::min(width, size_ - begin)};
  }

  bool IsGyroLength() const { return length_ == kGyroFrameLength; }

 private:
  std::array<char, kLongestFrame> chars_{};
  std::size_t size_ = 0;
  std::size_t length_ = 0;
};

class FrameWriter {
 public:
  FrameWriter(RecordTable& records, const NormalisedLine& line, int record)
      : records_(records), line_(line), record_(record) {}

  void Store(ChannelIndex channel, double value) { records_.StoreChannel(record_, channel, value); }

  void Lenient(std::size_t first, std::size_t width, ChannelIndex channel) {
    Store(channel, ParseHex(line_.Field(first, width)));
  }

  // A field that fails the strict reading is skipped and its channel keeps its value.
  void Strict16(std::size_t first, ChannelIndex channel, double scale) {
    if (auto v = ConvertHex(line_.Field(first, 4), HexTarget::Int16)) Store(channel, *v * scale);
  }

  // The satellite time counts seconds since start and is read unsigned.
  void LenientTime() { Store(0, ParseHexUnsigned(line_.Field(14, 8))); }

  void StatusBits() {
    const std::int32_t status = ParseHex(line_.Field(22, 2));
    // Weight 16 is shown nowhere; weight 8 feeds channel 4.
    static constexpr std::array<std::pair<int, ChannelIndex>, 7> kSwitches = {
        {{1, 1}, {2, 2}, {4, 3}, {8, 4}, {32, 5}, {64, 6}, {128, 7}}};
    for (auto [weight, channel] : kSwitches) Store(channel, status & weight);
  }

  void Counters() {
    for (ChannelIndex c = 8; c <= 12; ++c) Lenient(24 + 2 * static_cast<std::size_t>(c - 8), 2, c);
  }

 private:
  RecordTable& records_;
  const NormalisedLine& line_;
  int record_;
};

constexpr double kMilli = 0.001;

void DecodeMode8(FrameWriter& w, const NormalisedLine& line) {
  if (auto time = ConvertHexUnsigned(line.Field(14, 8))) w.Store(0, *time);
  w.Lenient(22, 2, 1);
  if (auto v = ConvertHex(line.Field(24, 10), HexTarget::Double)) w.Store(2, *v);
  if (auto v = ConvertHex(line.Field(34, 4), HexTarget::Int32)) w.Store(3, *v / 1000);
}

void DecodeHousekeeping(FrameWriter& w) {
  w.LenientTime();
  w.StatusBits();
  w.Counters();
  w.Strict16(34, 13, kMilli);
}

void DecodeMode2(FrameWriter& w) {
  DecodeHousekeeping(w);
  w.Strict16(38, 14, 1.0);
  for (ChannelIndex c = 15; c <= 18; ++c) w.Strict16(42 + 4 * static_cast<std::size_t>(c - 15), c, kMilli);
}

void DecodeMode4(FrameWriter& w) {
  DecodeHousekeeping(w);
  for (ChannelIndex c = 14; c <= 16; ++c) w.Strict16(38 + 4 * static_cast<std::size_t>(c - 14), c, kMilli);
}

std::string ModeText(int mode) { return "Mode (" + std::to_string(mode) + ")"; }

void DecodeFrame(const NormalisedLine& line, RecordTable& records, DecodeView& view) {
  // A frame at the count's limit is counted no further and not stored: record 0 takes nothing.
  const int record = records.IncrementFrameCount() ? records.FrameCount() : 0;
  const int mode = ParseHex(line.Field(12, 2));
  records.SetMode(record, mode);
  FrameWriter writer(records, line, record);
  switch (mode) {
    case 8:
      DecodeMode8(writer, line);
      break;
    case 2:
      view.ApplyDefaultLayout();
      view.SetModeLabel(ModeText(mode));
      DecodeMode2(writer);
      break;
    case 4:
      if (!line.IsGyroLength()) break;
      view.ApplyGyroLayout();
      view.SetModeLabel(ModeText(mode));
      DecodeMode4(writer);
      break;
    default:
      break;
  }
}

}  // namespace

void DecodeBeaconText(std::string_view text, RecordTable& records, DecodeView& view,
                      const DecodeLogPlace* log) {
  records.Reset();
  NormalisedLine line;
  std::size_t start = 0;
  while (start < text.size()) {
    // The next CR LF; a lone CR or LF stays inside its line.
    std::size_t end = start;
    for (;;) {
      const void* cr = std::memchr(text.data() + end, '\r', text.size() - end);
      if (cr == nullptr) {
        end = text.size();
        break;
      }
      end = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
      if (end + 1 < text.size() && text[end + 1] == '\n') break;
      ++end;
    }
    if (line.Read(text.substr(start, end - start))) DecodeFrame(line, records, view);
    start = end + 2;
  }
  if (log != nullptr) WriteDecodeLog(*log, text);
  view.RefreshAfterDecode();
}

std::string WithCrLfLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace kirav
