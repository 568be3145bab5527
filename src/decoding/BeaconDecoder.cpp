#include "decoding/BeaconDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "decoding/DoubtfulValues.h"
#include "decoding/HexReader.h"

namespace kirav {
namespace {

// The longest layout ends at character 57, and a gyro frame must be exactly 49 long.
constexpr std::size_t kLongestFrame = 57;
constexpr std::size_t kGyroFrameLength = 49;

// What each byte becomes in a normalised line: lower-case ASCII letters are raised, blanks
// and UTF-8 continuation bytes are dropped (0), and every other byte beyond ASCII, like NUL,
// stands as one character that is never a hexadecimal digit nor part of the header.
constexpr std::array<char, 256> kNormalised = [] {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 'a' + 'A');
    if (b == 0 || b >= 0xC0) c = '\x80';
    if (b == ' ' || (b >= 0x80 && b < 0xC0)) c = 0;
    table[static_cast<std::size_t>(b)] = c;
  }
  return table;
}();

// Whether normalisation leaves every byte as it is: printable ASCII other than the blank
// and the lower-case letters. Eight bytes at a time: a byte is flagged when it is below 0x21,
// from 0x61 to 0x7A, or from 0x80 up.
bool NeedsNoNormalisation(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  auto flagged = [](std::uint64_t w) {
    const std::uint64_t low7 = w & ~kHigh;
    const std::uint64_t below21 = (low7 + kOnes * (0x80 - 0x21)) ^ kHigh;  // high bit: < 0x21
    const std::uint64_t from61 = low7 + kOnes * (0x80 - 0x61);             // high bit: >= 0x61
    const std::uint64_t from7B = low7 + kOnes * (0x80 - 0x7B);             // high bit: >= 0x7B
    return (w | below21 | (from61 & ~from7B)) & kHigh;
  };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    if (flagged(w) != 0) return false;
  }
  std::uint64_t tail = 0;
  for (; i < text.size(); ++i) tail = tail << 8 | static_cast<unsigned char>(text[i]);
  // Bytes of 0x41 stand in for the missing ones: they need nothing.
  const std::size_t missing = (8 - text.size() % 8) % 8;
  for (std::size_t k = 0; k < missing; ++k) tail = tail << 8 | 0x41u;
  return flagged(tail) == 0;
}

// A line after upper case and removal of blanks: its first characters, and whether the whole
// normalised line is exactly a gyro frame's length.
class NormalisedLine {
 public:
  // Returns false when the line does not open with the beacon header.
  bool Read(std::string_view line) {
    // Most lines are noise and end here: a frame opens with a Q or a blank.
    if (line.empty()) return false;
    if (kNormalised[static_cast<unsigned char>(line[0])] != kBeaconHeader[0] && line[0] != ' ') {
      return false;
    }
    // A decoder's frames usually need no normalisation at all: read them in place.
    inPlace_ = NeedsNoNormalisation(line);
    if (inPlace_) {
      chars_ = line;
      length_ = line.size();
      return length_ >= kBeaconHeader.size() &&
             line.substr(0, kBeaconHeader.size()) == kBeaconHeader;
    }
    return ReadSlowly(line);
  }

  // Characters first to first + width - 1 (counted from 1), cut at the end of the line.
  std::string_view Field(std::size_t first, std::size_t width) const {
    const std::size_t begin = first - 1;
    if (begin >= chars_.size()) return {};
    return chars_.substr(begin, width);
  }

  bool IsGyroLength() const { return length_ == kGyroFrameLength; }
  // Read in place: no blank, no lower-case letter, nothing beyond ASCII.
  bool ReadInPlace() const { return inPlace_; }
  // The whole normalised line's length, when read in place.
  std::size_t Length() const { return length_; }

 private:
  bool ReadSlowly(std::string_view line) {
    std::size_t size = 0;
    std::size_t length = 0;
    for (char byte : line) {
      const char c = kNormalised[static_cast<unsigned char>(byte)];
      if (c == 0) {
        // A continuation byte within the header's reach is a stray byte (a lead byte there
        // has already failed the header): no frame.
        if (byte != ' ' && length < kBeaconHeader.size()) return false;
        continue;
      }
      if (length < kBeaconHeader.size() && c != kBeaconHeader[length]) return false;
      if (size < buffer_.size()) buffer_[size++] = c;
      ++length;
      if (length > kGyroFrameLength && size == buffer_.size()) break;
    }
    chars_ = std::string_view(buffer_.data(), size);
    length_ = length;
    return length >= kBeaconHeader.size();
  }

  std::array<char, kLongestFrame> buffer_{};
  std::string_view chars_;  // the normalised characters, at most the longest frame's
  std::size_t length_ = 0;  // the normalised line's length, counted up to just past a gyro frame
  bool inPlace_ = false;
};

// ParseHex, with the quick case of a field of plain digits read in place.
std::int32_t QuickParseHex(std::string_view field) {
  if (auto digits = PlainHexDigits(field)) return *ApplyHexNumberRule(*digits);
  return ParseHex(field);
}

class FrameWriter {
 public:
  // A frame without a record (past the count's limit) stores nothing.
  FrameWriter(TelemetryRecord* record, const NormalisedLine& line) : record_(record), line_(line) {}

  void Store(ChannelIndex channel, double value) {
    if (record_ != nullptr) record_->values[static_cast<std::size_t>(channel)] = value;
  }

  void Lenient(std::size_t first, std::size_t width, ChannelIndex channel) {
    Store(channel, Quick(line_.Field(first, width), width));
  }

  // A field that fails the strict reading is skipped and its channel keeps its value.
  void Strict16(std::size_t first, ChannelIndex channel, double scale) {
    // Four characters at most: plain digits or a failed reading.
    const std::string_view field = line_.Field(first, 4);
    if (auto digits = PlainHexDigits(field)) {
      Store(channel, *ApplyHexNumberRule(*digits) * scale);
      plain_ &= field.size() == 4;
    } else {
      plain_ = false;
    }
  }

  // The satellite time counts seconds since start and is read unsigned.
  void LenientTime() {
    const std::string_view field = line_.Field(14, 8);
    const auto digits = PlainHexDigits(field);
    plain_ &= digits.has_value() && field.size() == 8;
    Store(0, digits ? *digits : ParseHexUnsigned(field));
  }

  void StatusBits() {
    const std::int32_t status = Quick(line_.Field(22, 2), 2);
    // Weight 16 is shown nowhere; weight 8 feeds channel 4.
    static constexpr std::array<std::pair<int, ChannelIndex>, 7> kSwitches = {
        {{1, 1}, {2, 2}, {4, 3}, {8, 4}, {32, 5}, {64, 6}, {128, 7}}};
    for (auto [weight, channel] : kSwitches) Store(channel, status & weight);
  }

  // Whether every field so far was read whole from plain hexadecimal digits.
  bool Plain() const { return plain_; }

  void Counters() {
    for (ChannelIndex c = 8; c <= 12; ++c) Lenient(24 + 2 * static_cast<std::size_t>(c - 8), 2, c);
  }

 private:
  // ParseHex, noting whether the field was plain digits of its full width.
  std::int32_t Quick(std::string_view field, std::size_t width) {
    if (auto digits = PlainHexDigits(field)) {
      plain_ &= field.size() == width;
      return *ApplyHexNumberRule(*digits);
    }
    plain_ = false;
    return ParseHex(field);
  }

  TelemetryRecord* record_;
  const NormalisedLine& line_;
  bool plain_ = true;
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
  for (ChannelIndex c = 15; c <= 18; ++c)
    w.Strict16(42 + 4 * static_cast<std::size_t>(c - 15), c, kMilli);
}

void DecodeMode4(FrameWriter& w) {
  DecodeHousekeeping(w);
  for (ChannelIndex c = 14; c <= 16; ++c)
    w.Strict16(38 + 4 * static_cast<std::size_t>(c - 14), c, kMilli);
}

// Read in place, whole, at its mode's length, every field plain digits: nothing to doubt.
bool PlainlyWhole(const NormalisedLine& line, int mode, const FrameWriter& writer) {
  const std::size_t length = mode == 2 ? 57 : mode == 4 ? kGyroFrameLength : 0;
  return length != 0 && writer.Plain() && line.ReadInPlace() && line.Length() == length &&
         PlainHexDigits(line.Field(12, 2)).has_value();
}

// The line after a frame when it may be a doubt mask (it opens with a blank or a '?');
// empty otherwise.
std::string_view MaskCandidate(std::string_view nextLine) {
  if (nextLine.empty() || (nextLine[0] != ' ' && nextLine[0] != '?')) return {};
  return nextLine;
}

// The next CR LF at or after `start`, or the text's end; a lone CR or LF stays inside its
// line.
std::size_t LineEnd(std::string_view text, std::size_t start) {
  std::size_t end = start;
  for (;;) {
    const void* cr = std::memchr(text.data() + end, '\r', text.size() - end);
    if (cr == nullptr) return text.size();
    end = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
    if (end + 1 < text.size() && text[end + 1] == '\n') return end;
    ++end;
  }
}

}  // namespace

std::string ModeLabel(const LayoutChoice& choice) {
  std::string text = "Mode (";
  text += std::to_string(choice.mode);
  text += ')';
  return text;
}

DecodedLine DecodeLine(std::string_view raw, std::string_view nextLine, TelemetryRecord* record) {
  DecodedLine result;
  NormalisedLine line;
  if (!line.Read(raw)) return result;
  result.frame = true;
  const int mode = QuickParseHex(line.Field(12, 2));
  if (record != nullptr) record->mode = mode;
  FrameWriter writer(record, line);
  switch (mode) {
    case 8:
      if (record != nullptr) DecodeMode8(writer, line);
      break;
    case 2:
      result.layout = LayoutChoice{ChannelLayout::kDefault, 2};
      if (record != nullptr) DecodeMode2(writer);
      break;
    case 4:
      if (!line.IsGyroLength()) break;
      result.layout = LayoutChoice{ChannelLayout::kGyro, 4};
      if (record != nullptr) DecodeMode4(writer);
      break;
    default:
      break;
  }
  if (record == nullptr) return result;
  // Around the pass: which of the frame's values cannot be trusted.
  const std::string_view mask = MaskCandidate(nextLine);
  if (!PlainlyWhole(line, mode, writer) || !mask.empty()) JudgeFrame(raw, mask, *record);
  return result;
}

DecodeResult DecodeBeaconText(std::string_view text, RecordTable& records) {
  DecodeResult result;
  records.Reset();
  std::size_t start = 0;
  std::size_t end = text.empty() ? 0 : LineEnd(text, 0);
  while (start < text.size()) {
    const std::string_view raw = text.substr(start, end - start);
    const std::size_t nextStart = end + 2;
    const std::size_t nextEnd = nextStart < text.size() ? LineEnd(text, nextStart) : text.size();
    const std::string_view next =
        nextStart < text.size() ? text.substr(nextStart, nextEnd - nextStart) : std::string_view();
    // A frame at the count's limit is counted no further and not stored.
    TelemetryRecord* record = nullptr;
    const bool mayBeFrame = !raw.empty();
    if (mayBeFrame) {
      const bool kept = records.FrameCount() < RecordTable::kMaxFrameCount;
      TelemetryRecord scratch;
      const DecodedLine decoded = DecodeLine(raw, next, kept ? &scratch : nullptr);
      if (decoded.frame) {
        if (kept) {
          records.IncrementFrameCount();
          record = records.Record(records.FrameCount());
          *record = std::move(scratch);
        } else {
          ++result.framesNotKept;
        }
        if (decoded.layout) result.layout = decoded.layout;
      }
    }
    start = nextStart;
    end = nextEnd;
  }
  JudgeSatelliteTimes(records);
  result.frameCount = records.FrameCount();
  return result;
}

std::string FramesNotKeptMessage(std::size_t framesNotKept) {
  std::string message = std::to_string(framesNotKept);
  message += framesNotKept == 1 ? " frame" : " frames";
  message += " past frame ";
  message += std::to_string(RecordTable::kMaxFrameCount);
  message += framesNotKept == 1 ? " was not kept" : " were not kept";
  return message;
}

std::string WithCrLfLineBreaks(std::string_view text) {
  std::string out;
  WithCrLfLineBreaks(text, out);
  return out;
}

void WithCrLfLineBreaks(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      out.append(text.substr(start));
      break;
    }
    out.append(text.substr(start, lf - start));
    if (lf == 0 || text[lf - 1] != '\r') out += '\r';
    out += '\n';
    start = lf + 1;
  }
}

}  // namespace kirav
