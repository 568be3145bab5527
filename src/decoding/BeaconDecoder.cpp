#include "decoding/BeaconDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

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
    // A decoder's frames usually need no normalisation at all: read them in place. Most
    // are the header and nothing but upper-case digits after it, which need none.
    allDigits_ = line.size() > kBeaconHeader.size() && line.starts_with(kBeaconHeader) &&
                 AllUpperHexDigits(line.substr(kBeaconHeader.size()));
    inPlace_ = allDigits_ || NeedsNoNormalisation(line);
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
  // Read in place, and every character after the header an upper-case hexadecimal digit.
  bool AllDigitsAfterHeader() const { return allDigits_; }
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

  // Written before it is read: left uninitialised, as most lines never reach it.
  std::array<char, static_cast<std::size_t>(kLongestFrame)> buffer_;
  std::string_view chars_;  // the normalised characters, at most the longest frame's
  std::size_t length_ = 0;  // the normalised line's length, counted up to just past a gyro frame
  bool inPlace_ = false;
  bool allDigits_ = false;
};

// ParseHex, with the quick case of a field of plain digits read in place.
std::int32_t QuickParseHex(std::string_view field) {
  if (auto digits = PlainHexDigits(field)) return *ApplyHexNumberRule(*digits);
  return ParseHex(field);
}

// The value of the last `width` (1 to 8) of the eight upper-case hexadecimal digits that
// end at `end`. All eight at once: each byte becomes its digit's value, then neighbouring
// digits are joined in pairs, quads and the whole eight.
std::uint32_t DigitsEndingAt(const char* end, int width) {
  if constexpr (std::endian::native != std::endian::little) {
    std::uint32_t value = 0;
    for (const char* c = end - width; c < end; ++c) value = value * 16 + HexDigitValue(*c);
    return value;
  }
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  std::uint64_t w;
  std::memcpy(&w, end - 8, 8);
  // '0' to '9' are 0x30 to 0x39, 'A' to 'F' are 0x41 to 0x46: bit 6 tells a letter.
  std::uint64_t n = (w & kOnes * 0x0F) + ((w >> 6) & kOnes) * 9;
  n = ((n << 4) + (n >> 8)) & 0x00FF00FF00FF00FFu;
  n = ((n << 8) + (n >> 16)) & 0x0000FFFF0000FFFFu;
  n = ((n << 16) + (n >> 32)) & 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(width >= 8 ? n : n & ((std::uint64_t{1} << (4 * width)) - 1));
}

// Whether DigitsEndingAt reads every field of the layout: none wider than eight digits, and
// the eight places before each field's end all after the header.
constexpr bool ReadEightAtATime(const ModeLayout& layout) {
  for (const FieldPlace& place : layout.fields) {
    if (place.width > 8 || place.first - 1 + place.width - 8 < kModeFirst - 1) return false;
  }
  return true;
}

// Reads every field of a whole frame of layout M (one that ReadEightAtATime reads) from its
// characters, each field's reading fixed when the program is built.
template <std::size_t M>
void StoreWholeFrame(const char* chars, std::array<double, kChannelCount>& values) {
  constexpr std::span<const FieldPlace> kFields = kModeLayouts[M].fields;
  [&]<std::size_t... F>(std::index_sequence<F...>) {
    (StoreFieldDigitsAs<kFields[F].reading>(
         kFields[F].firstChannel,
         DigitsEndingAt(chars + kFields[F].first - 1 + kFields[F].width, kFields[F].width), values),
     ...);
  }
  (std::make_index_sequence<kFields.size()>{});
}

using WholeFrameReader = void (*)(const char*, std::array<double, kChannelCount>&);

// For each layout, its whole-frame reader, or nullptr when ReadEightAtATime cannot read it.
constexpr std::array<WholeFrameReader, kModeLayouts.size()> kWholeFrameReaders =
    []<std::size_t... M>(std::index_sequence<M...>) {
  return std::array<WholeFrameReader, kModeLayouts.size()>{
      (ReadEightAtATime(kModeLayouts[M]) ? &StoreWholeFrame<M> : nullptr)...};
}
(std::make_index_sequence<kModeLayouts.size()>{});

WholeFrameReader WholeFrameReaderOf(const ModeLayout& layout) {
  return kWholeFrameReaders[static_cast<std::size_t>(&layout - kModeLayouts.data())];
}

// The quick case of a frame keyed and received whole: read in place at its mode's length,
// every character after the header an upper-case hexadecimal digit, every field read eight
// digits at a time. Such a frame has nothing to doubt, unless a doubt mask says otherwise.
// (A mode-8 frame, with its ten-digit field, is always judged.)
bool PlainlyWhole(const NormalisedLine& line, const ModeLayout& layout) {
  return WholeFrameReaderOf(layout) != nullptr && line.AllDigitsAfterHeader() &&
         line.Length() == static_cast<std::size_t>(layout.length);
}

// The line after a frame when it may be a doubt mask (it opens with a blank or a '?');
// empty otherwise.
std::string_view MaskCandidate(std::string_view nextLine) {
  if (nextLine.empty() || (nextLine[0] != ' ' && nextLine[0] != '?')) return {};
  return nextLine;
}

// One line of the text: where its content ends (before its LF, or the CR LF) and where the
// next line begins (past the text's end for the last line).
struct LineSpan {
  std::size_t end;
  std::size_t next;
};

LineSpan LineAt(std::string_view text, std::size_t start) {
  const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
  if (lf == nullptr) return {text.size(), text.size()};
  const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
  const std::size_t end = at > start && text[at - 1] == '\r' ? at - 1 : at;
  return {end, at + 1};
}

}  // namespace

std::string ModeLabel(const LayoutChoice& choice) {
  std::string text = "Mode (";
  text += std::to_string(choice.mode);
  text += ')';
  return text;
}

namespace {

// Decodes a line known to open with the header (read into `line`) into `record`, when given.
LineReading DecodeFrame(const NormalisedLine& line, std::string_view raw, std::string_view nextLine,
                        TelemetryRecord* record) {
  LineReading result;
  result.frame = true;
  const int mode = QuickParseHex(line.Field(kModeFirst, kModeWidth));
  if (record != nullptr) record->mode = mode;
  // A mode-4 frame counts only at its whole length.
  const ModeLayout* layout = mode == 4 && !line.IsGyroLength() ? nullptr : LayoutOfMode(mode);
  if (mode == 2) result.layout = LayoutChoice{ChannelLayout::kDefault, 2};
  if (layout != nullptr && mode == 4) result.layout = LayoutChoice{ChannelLayout::kGyro, 4};
  if (record == nullptr) return result;
  const std::string_view mask = MaskCandidate(nextLine);
  if (layout != nullptr && PlainlyWhole(line, *layout)) {
    WholeFrameReaderOf (*layout)(raw.data(), record->values);
    if (!mask.empty()) JudgeFrame(raw, mask, *record);
    return result;
  }
  if (layout != nullptr) {
    for (const FieldPlace& place : layout->fields) {
      ReadField(
          place,
          line.Field(static_cast<std::size_t>(place.first), static_cast<std::size_t>(place.width)),
          record->values);
    }
  }
  // Around the pass: which of the frame's values cannot be trusted.
  JudgeFrame(raw, mask, *record);
  return result;
}

}  // namespace

LineReading DecodeLine(std::string_view raw, std::string_view nextLine, TelemetryRecord* record) {
  NormalisedLine line;
  if (!line.Read(raw)) return {};
  return DecodeFrame(line, raw, nextLine, record);
}

DecodeResult DecodeBeaconText(std::string_view text, RecordTable& records) {
  DecodeResult result;
  records.Reset();
  NormalisedLine line;
  // The frames whose satellite time takes part in the rule, and those times.
  std::vector<int> trusted;
  std::vector<double> times;
  std::size_t start = 0;
  LineSpan span = text.empty() ? LineSpan{0, 0} : LineAt(text, 0);
  while (start < text.size()) {
    const std::string_view raw = text.substr(start, span.end - start);
    const std::size_t nextStart = span.next;
    const LineSpan nextSpan =
        nextStart < text.size() ? LineAt(text, nextStart) : LineSpan{text.size(), text.size()};
    const std::string_view next = nextStart < text.size()
                                      ? text.substr(nextStart, nextSpan.end - nextStart)
                                      : std::string_view();
    // A frame at the count's limit is counted no further and not stored.
    if (line.Read(raw)) {
      TelemetryRecord* record = nullptr;
      if (records.IncrementFrameCount()) {
        record = records.Record(records.FrameCount());
      } else {
        ++result.framesNotKept;
      }
      const LineReading decoded = DecodeFrame(line, raw, next, record);
      if (decoded.layout) result.layout = decoded.layout;
      // The satellite-time rule's input, gathered while the record is at hand.
      if (record != nullptr && HasTrustedTime(*record)) {
        trusted.push_back(records.FrameCount());
        times.push_back(record->values[0]);
      }
    }
    start = nextStart;
    span = nextSpan;
  }
  std::vector<char> outOfStep;
  FindTimesOutOfStep(times, outOfStep);
  for (std::size_t i = 0; i < trusted.size(); ++i) {
    if (outOfStep[i] != 0) MarkTimeOutOfStep(*records.Record(trusted[i]));
  }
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
