#include "decoding/BeaconDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "decoding/DoubtfulValues.h"
#include "decoding/HexReader.h"

namespace kirav {
namespace {

// A gyro frame counts only at its whole length.
constexpr std::size_t kGyroFrameLength = static_cast<std::size_t>(LayoutOfMode(4)->length);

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

  std::array<char, static_cast<std::size_t>(kLongestFrame)> buffer_{};
  std::string_view chars_;  // the normalised characters, at most the longest frame's
  std::size_t length_ = 0;  // the normalised line's length, counted up to just past a gyro frame
  bool inPlace_ = false;
};

// ParseHex, with the quick case of a field of plain digits read in place.
std::int32_t QuickParseHex(std::string_view field) {
  if (auto digits = PlainHexDigits(field)) return *ApplyHexNumberRule(*digits);
  return ParseHex(field);
}

// Read in place, whole, at its mode's length, every character after the header a digit:
// nothing to doubt. Mode 8 frames are always judged.
bool PlainlyWhole(const NormalisedLine& line, const ModeLayout& layout, bool fieldsWhole) {
  if (layout.mode == 8) return false;
  return fieldsWhole && line.ReadInPlace() &&
         line.Length() == static_cast<std::size_t>(layout.length) &&
         PlainHexDigits(line.Field(kModeFirst, kModeWidth)).has_value();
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
  const int mode = QuickParseHex(line.Field(kModeFirst, kModeWidth));
  if (record != nullptr) record->mode = mode;
  // A mode-4 frame counts only at its whole length.
  const ModeLayout* layout = mode == 4 && !line.IsGyroLength() ? nullptr : LayoutOfMode(mode);
  if (mode == 2) result.layout = LayoutChoice{ChannelLayout::kDefault, 2};
  if (layout != nullptr && mode == 4) result.layout = LayoutChoice{ChannelLayout::kGyro, 4};
  if (record == nullptr) return result;
  bool fieldsWhole = layout != nullptr;
  if (layout != nullptr) {
    for (const FieldPlace& place : layout->fields) {
      fieldsWhole &= ReadField(
          place,
          line.Field(static_cast<std::size_t>(place.first), static_cast<std::size_t>(place.width)),
          record->values);
    }
  }
  // Around the pass: which of the frame's values cannot be trusted.
  const std::string_view mask = MaskCandidate(nextLine);
  if (!fieldsWhole || !PlainlyWhole(line, *layout, fieldsWhole) || !mask.empty()) {
    JudgeFrame(raw, mask, *record);
  }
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
