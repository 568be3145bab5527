#include "decoding/DoubtfulValues.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "decoding/BeaconDecoder.h"
#include "decoding/BeaconFormat.h"
#include "decoding/DoubtMask.h"
#include "decoding/HexReader.h"

namespace kirav {
namespace {

// A character a decoder could not name stands for one unknown character: printed as its dots
// and dashes (<._.__>), as an error (<ERR_6>) or as a prosign (<SK>).
constexpr char kUnknown = '\x01';
constexpr std::size_t kLongestToken = 24;

// The frame line without its blanks, as the pass reads it (`plain`: every byte one
// character) or with every <...> taken as one unknown character. A longer line than the
// longest frame keeps its first kCapacity characters, enough to tell it is too long.
constexpr int kCapacity = 128;
static_assert(kCapacity > kLongestFrame);

struct View {
  std::array<char, kCapacity> chars{};
  std::array<int, kCapacity> column{};     // the line's column where each character starts
  std::array<int, kCapacity> columnEnd{};  // ... and one past where it ends
  std::array<bool, kCapacity> blankBefore{};
  std::array<bool, kCapacity> unsure{};  // marked by the doubt mask
  int size = 0;

  int Size() const { return size; }
  std::string_view Chars(int begin, int end) const {
    return {chars.data() + begin, static_cast<std::size_t>(end - begin)};
  }
};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of such a <...> at `at` (no blank inside), 0 when none stands there.
std::size_t ElementsToken(std::string_view line, std::size_t at) {
  if (line[at] != '<') return 0;
  for (std::size_t k = at + 1; k < line.size() && k <= at + kLongestToken; ++k) {
    if (line[k] == '>') return k > at + 1 ? k + 1 - at : 0;
    if (line[k] == ' ' || line[k] == '<') return 0;
  }
  return 0;
}

void MakeView(std::string_view line, bool plain, View& v) {
  v.size = 0;
  bool blank = false;
  for (std::size_t i = 0; i < line.size() && v.size < kCapacity; ++i) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    // Blanks go, and so do the continuation bytes of UTF-8, as in the pass.
    if (byte == ' ') {
      blank = true;
      continue;
    }
    if (byte >= 0x80 && byte < 0xC0) continue;
    std::size_t width = plain ? 0 : ElementsToken(line, i);
    const char c = width > 0 ? kUnknown : Upper(line[i]);
    if (width == 0) width = 1;
    const auto at = static_cast<std::size_t>(v.size++);
    v.chars[at] = c;
    v.column[at] = static_cast<int>(i);
    v.columnEnd[at] = static_cast<int>(i + width);
    v.blankBefore[at] = blank;
    v.unsure[at] = false;
    blank = false;
    i += width - 1;
  }
}

// Marks the characters under the mask's '?'. A mark over a blank or past the line's end
// marks the characters on both sides of it (one may have been lost there).
void ApplyMask(View& v, std::string_view mask) {
  for (std::size_t m = 0; m < mask.size(); ++m) {
    if (mask[m] != '?') continue;
    const int col = static_cast<int>(m);
    int k = 0;
    while (k < v.Size() && v.columnEnd[static_cast<std::size_t>(k)] <= col) ++k;
    if (k < v.Size() && v.column[static_cast<std::size_t>(k)] <= col) {
      v.unsure[static_cast<std::size_t>(k)] = true;
    } else {
      if (k > 0) v.unsure[static_cast<std::size_t>(k - 1)] = true;
      if (k < v.Size()) v.unsure[static_cast<std::size_t>(k)] = true;
    }
  }
}

std::uint32_t ChannelBits(const FieldPlace& f) {
  std::uint32_t bits = 0;
  for (ChannelIndex c = f.firstChannel; c <= f.lastChannel; ++c) bits |= 1u << c;
  return bits;
}

constexpr std::uint32_t kAllChannels = (1u << kChannelCount) - 1;

// Where each field's characters were found: [begin, end) in the view, cut to what is there.
struct Span {
  int begin = 0;
  int end = 0;
};

// The most fields a layout has, and a flag for each.
constexpr std::size_t kMaxFields = [] {
  std::size_t most = 0;
  for (const ModeLayout& layout : kModeLayouts) most = std::max(most, layout.fields.size());
  return most;
}();
using Flags = std::array<bool, kMaxFields>;

class FrameJudge {
 public:
  FrameJudge(std::string_view line, std::string_view nextLine, TelemetryRecord& record)
      : line_(line), record_(record) {
    MakeView(line, false, view_);
    MakeView(line, true, plain_);
    if (IsDoubtMaskLine(nextLine)) ApplyMask(view_, nextLine);
  }

  void Run() {
    const ModeLayout* layout = LayoutOfMode(record_.mode);
    if (layout == nullptr) {
      // No layout: nothing was read, and every value stands at 0 in its place.
      Mark(kAllChannels, {});
      return;
    }
    const auto& fields = layout->fields;
    spans_.fill(Span{});
    Flags doubtful{};

    const auto modeAt = static_cast<std::size_t>(kModeFirst - 1);
    const bool modeSure =
        view_.Size() >= kModeFirst + 1 && !view_.unsure[modeAt] && !view_.unsure[modeAt + 1] &&
        LayoutOfModeDigits(view_.chars[modeAt], view_.chars[modeAt + 1]) == layout &&
        !HasLengthOfAnotherMode(*layout);
    const bool passRead = record_.mode != 4 || plain_.Size() == layout->length;
    const bool grouped = ReadByGroups(*layout, doubtful);
    if (!grouped) ReadByPlaces(*layout, doubtful);
    // The places are known from the groups, or from a length that fits once every <...>
    // counts as one character.
    const bool recover = grouped || view_.Size() == layout->length;

    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const FieldPlace& f = fields[i];
      const Span s = spans_[i];
      bool bad = doubtful[i] || !modeSure || s.end - s.begin < f.width;
      for (int k = s.begin; k < s.end; ++k) {
        if (HexDigitValue(view_.chars[static_cast<std::size_t>(k)]) < 0 ||
            view_.unsure[static_cast<std::size_t>(k)]) {
          bad = true;
        }
      }
      const std::string_view chars = view_.Chars(s.begin, s.end);
      // Read from other characters than the pass (or not read at all, a gyro frame of
      // another length): read again where the places are known, and never sure.
      if (chars != PlainField(f)) {
        if (recover) ReadField(f, chars, record_.values);
        bad = true;
      } else if (!passRead) {
        if (recover) ReadField(f, chars, record_.values);
        bad = bad || !recover;
      }
      if (bad) bits |= ChannelBits(f);
    }
    // A mode in doubt may be another mode read wrong: the channels this one does not carry,
    // which stand at 0, may be what the frame keyed as well.
    if (!modeSure) bits = kAllChannels;
    if (bits != 0) Mark(bits, fields);
  }

 private:
  // The characters the pass read for a field.
  std::string_view PlainField(const FieldPlace& f) const {
    const int begin = std::min(f.first - 1, plain_.Size());
    const int end = std::min(f.first - 1 + f.width, plain_.Size());
    return plain_.Chars(begin, end);
  }

  // Fields at their fixed places. When the length does not fit the mode, every field from
  // the first place where a character may have been dropped or added is doubtful.
  void ReadByPlaces(const ModeLayout& layout, Flags& doubtful) {
    const auto& fields = layout.fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const int begin = std::min(fields[i].first - 1, view_.Size());
      const int end = std::min(fields[i].first - 1 + fields[i].width, view_.Size());
      spans_[i] = Span{begin, end};
    }
    const int header = kHeaderLength;
    const bool blanks = HasBlanks(header);
    const bool lengthFits = view_.Size() == layout.length;
    // A blank may stand before any field, and a beacon may leave out any of them: a frame of
    // its mode's length whose blanks all stand where fields start, and whose decoder was sure
    // of every character, is read as it stands, whichever fields they part. Otherwise a
    // character may have been dropped or added (two of them, when the length still fits: one
    // its decoder doubted may be such a slip), and a blank missing where the satellite's groups
    // start shows where as well as one astray.
    bool astray = false, unsure = false;
    for (int k = header + 1; k < std::min(view_.Size(), layout.length); ++k)
      astray = astray ||
               (view_.blankBefore[static_cast<std::size_t>(k)] && !BlankMayStandBefore(layout, k));
    for (int k = header; k < view_.Size(); ++k)
      unsure = unsure || view_.unsure[static_cast<std::size_t>(k)];
    const bool missingCounts = !lengthFits || astray || unsure;
    // The places where the blanks do not stand where the satellite keys them.
    int firstOdd = -1;
    int odd = 0;
    if (blanks) {
      for (int k = header; k < std::min(view_.Size(), layout.length); ++k) {
        const bool blank = view_.blankBefore[static_cast<std::size_t>(k)];
        if (blank ? !BlankMayStandBefore(layout, k) : missingCounts && GroupStartsAt(layout, k)) {
          if (odd++ == 0) firstOdd = k;
        }
      }
    }
    auto markFrom = [&](int from) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].first - 1 + fields[i].width > from) doubtful[i] = true;
      }
    };
    if (!lengthFits || odd > 1) {
      // A character was dropped or added somewhere in the group where the blanks first go
      // astray (or, when they never do, in the last group); without blanks to go by,
      // anywhere after the header.
      int from = header;
      if (blanks) {
        from = GroupBegin(layout, odd == 0 ? std::min(view_.Size(), layout.length) - 1
                                           : std::max(firstOdd - 1, header));
      }
      for (int k = header; k < view_.Size() && k < from; ++k) {
        // A character that is no digit may itself be the one added, or garbled with it.
        if (HexDigitValue(view_.chars[static_cast<std::size_t>(k)]) < 0) {
          from = GroupBegin(layout, k);
          break;
        }
      }
      markFrom(from);
      return;
    }
    // The length fits and one blank is astray: the fields on both sides of it.
    if (odd == 1) {
      const int k = firstOdd;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const int begin = fields[i].first - 1;
        const int end = begin + fields[i].width;
        if ((k >= begin && k < end) || (k - 1 >= begin && k - 1 < end)) doubtful[i] = true;
      }
    }
  }

  // Fields found by the satellite's blanks, when all its groups came through. A group of the
  // wrong length makes its fields doubtful; the others are read where they stand.
  bool ReadByGroups(const ModeLayout& layout, Flags& doubtful) {
    const int header = kHeaderLength;
    if (!HasBlanks(header)) return false;
    const auto& starts = layout.groups;
    std::array<Span, kMaxFields> groups{};
    std::size_t count = 0;
    for (int k = header; k < view_.Size(); ++k) {
      if (k == header || view_.blankBefore[static_cast<std::size_t>(k)]) {
        if (count == starts.size()) return false;
        groups[count++] = Span{k, k};
      }
      groups[count - 1].end = k + 1;
    }
    if (count != starts.size()) return false;
    // Where the groups ought to stand, and whether they do.
    std::size_t wrong = 0;
    for (std::size_t g = 0; g < starts.size(); ++g) {
      wrong += groups[g].end - groups[g].begin != starts[g].width;
    }
    // Too many groups astray: the blanks themselves are not to be trusted.
    if (wrong > 1) return false;
    const auto& fields = layout.fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const int first = fields[i].first;  // counted from 1
      std::size_t g = 0;
      while (g + 1 < starts.size() && starts[g + 1].first <= first) ++g;
      const int length = starts[g].width;
      const Span group = groups[g];
      const int offset = first - starts[g].first;
      const int begin = std::min(group.begin + offset, group.end);
      const int end = std::min(begin + fields[i].width, group.end);
      spans_[i] = Span{begin, end};
      if (group.end - group.begin != length) doubtful[i] = true;
    }
    return true;
  }

  // A frame of exactly another mode's length is more likely that mode with its mode garbled.
  bool HasLengthOfAnotherMode(const ModeLayout& layout) const {
    for (const ModeLayout& other : kModeLayouts) {
      if (other.mode != layout.mode && other.length == view_.Size()) return true;
    }
    return false;
  }

  bool HasBlanks(int from) const {
    for (int k = from + 1; k < view_.Size(); ++k) {
      if (view_.blankBefore[static_cast<std::size_t>(k)]) return true;
    }
    return false;
  }

  // Marks the channels and keeps what was received for them.
  void Mark(std::uint32_t bits, std::span<const FieldPlace> fields) {
    record_.doubtful |= bits;
    auto received = std::make_shared<ReceivedFrame>();
    received->line = std::string(line_);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string text;
      for (int k = spans_[i].begin; k < spans_[i].end; ++k) {
        const auto at = static_cast<std::size_t>(k);
        text += line_.substr(static_cast<std::size_t>(view_.column[at]),
                             static_cast<std::size_t>(view_.columnEnd[at] - view_.column[at]));
      }
      for (ChannelIndex c = fields[i].firstChannel; c <= fields[i].lastChannel; ++c) {
        received->fields[static_cast<std::size_t>(c)] = text;
      }
    }
    record_.received = std::move(received);
  }

  std::string_view line_;
  TelemetryRecord& record_;
  View view_;
  View plain_;
  std::array<Span, kMaxFields> spans_{};
};

// The quick case of a frame keyed and received whole: no blanks, no lower case, the mode's
// length, nothing but hexadecimal digits after the header, and no doubt mask.
bool PlainlySure(std::string_view line, std::string_view nextLine, int mode) {
  const ModeLayout* layout = LayoutOfMode(mode);
  if (layout == nullptr || line.size() != static_cast<std::size_t>(layout->length)) return false;
  if (LayoutOfModeDigits(line[kModeFirst - 1], line[kModeFirst]) != layout) return false;
  return AllUpperHexDigits(line.substr(static_cast<std::size_t>(kModeFirst + kModeWidth - 1))) &&
         (nextLine.empty() || !IsDoubtMaskLine(nextLine));
}

}  // namespace

void JudgeFrame(std::string_view line, std::string_view nextLine, TelemetryRecord& record) {
  if (PlainlySure(line, nextLine, record.mode)) return;
  FrameJudge(line, nextLine, record).Run();
}

bool HasTrustedTime(const TelemetryRecord& record) {
  const int mode = record.mode;
  return (mode == 2 || mode == 4 || mode == 8) && (record.doubtful & 1u) == 0;
}

void FindTimesOutOfStep(std::span<const double> times, std::vector<char>& outOfStep) {
  const std::size_t n = times.size();
  outOfStep.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = times[i];
    if (i > 0 && i + 1 < n) {
      const double before = times[i - 1];
      const double after = times[i + 1];
      if (before <= after && (t < before || t > after)) outOfStep[i] = 1;
    } else if (i == 0 && n >= 3) {
      // The first and the last frame have neighbours on one side only: out of step with both.
      if (times[1] <= times[2] && t > times[2]) outOfStep[i] = 1;
    } else if (i + 1 == n && n >= 3) {
      if (times[n - 3] <= times[n - 2] && t < times[n - 3]) outOfStep[i] = 1;
    }
  }
}

void MarkTimeOutOfStep(TelemetryRecord& record) {
  record.doubtful |= 1u;
  auto received = record.received ? std::make_shared<ReceivedFrame>(*record.received)
                                  : std::make_shared<ReceivedFrame>();
  if (received->fields[0].empty()) {
    // A frame read whole keeps no line: its time's eight digits are the value's.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(record.values[0])));
    received->fields[0] = digits;
  }
  record.received = std::move(received);
}

void JudgeSatelliteTimes(RecordTable& records) {
  std::vector<TelemetryRecord*> trusted;
  std::vector<double> times;
  trusted.reserve(static_cast<std::size_t>(records.FrameCount()));
  times.reserve(static_cast<std::size_t>(records.FrameCount()));
  for (int r = 1; r <= records.FrameCount(); ++r) {
    TelemetryRecord* record = records.Record(r);
    if (record == nullptr) break;
    if (!HasTrustedTime(*record)) continue;
    trusted.push_back(record);
    times.push_back(record->values[0]);
  }
  std::vector<char> outOfStep;
  FindTimesOutOfStep(times, outOfStep);
  for (std::size_t i = 0; i < trusted.size(); ++i) {
    if (outOfStep[i] != 0) MarkTimeOutOfStep(*trusted[i]);
  }
}

}  // namespace kirav
