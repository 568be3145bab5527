#include "decoding/LineBreaker.h"

#include <algorithm>
#include <array>
#include <optional>

#include "decoding/BeaconFormat.h"
#include "decoding/DoubtMask.h"
#include "decoding/HexReader.h"

namespace kirav {
namespace {

// Bytes as the decode pass compares them: lower-case letters raised.
constexpr std::array<char, 256> kUpper = [] {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 'a' + 'A');
    table[static_cast<std::size_t>(b)] = c;
  }
  return table;
}();

// Where a header may start: its first character, or its second when the first was dropped.
constexpr std::array<bool, 256> kHeaderStart = [] {
  std::array<bool, 256> table{};
  for (char c : {'Q', 'q', 'Z', 'z'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

char Upper(char byte) { return kUpper[static_cast<unsigned char>(byte)]; }

// One character of a line without its blanks.
struct Slot {
  char c;
  std::size_t raw;   // its byte offset in the text
  bool blankBefore;  // one or more blanks stand between it and the character before
};

// Enough characters for a header with one added character and the longest frame after it.
constexpr int kWindow = 72;

struct Window {
  std::array<Slot, kWindow> slots;
  int size = 0;
};

void Gather(std::string_view text, std::size_t from, std::size_t lineEnd, Window& w,
            int most = kWindow) {
  w.size = 0;
  bool blank = false;
  for (std::size_t i = from; i < lineEnd && w.size < most; ++i) {
    if (text[i] == ' ') {
      blank = true;
      continue;
    }
    w.slots[static_cast<std::size_t>(w.size++)] = Slot{Upper(text[i]), i, blank};
    blank = false;
  }
}

bool SlotsEqual(const Window& w, int at, std::string_view chars) {
  if (at + static_cast<int>(chars.size()) > w.size) return false;
  for (std::size_t k = 0; k < chars.size(); ++k) {
    if (w.slots[static_cast<std::size_t>(at) + k].c != chars[k]) return false;
  }
  return true;
}

// A mode with a layout and, after it, nearly all the hexadecimal digits its fields need.
bool FieldsFit(const Window& w, int at) {
  if (at + 2 > w.size) return false;
  const int length = FrameLength(w.slots[static_cast<std::size_t>(at)].c,
                                 w.slots[static_cast<std::size_t>(at) + 1].c);
  if (length == 0) return false;
  const int fields = length - static_cast<int>(kBeaconHeader.size()) - 2;
  const int end = std::min(w.size, at + 2 + fields);
  int digits = 0;
  for (int k = at + 2; k < end; ++k)
    digits += HexDigitValue(w.slots[static_cast<std::size_t>(k)].c) >= 0;
  return digits >= fields - 2;
}

// Whether the digits from the mode at `at` on (blanks aside) end where its frame does, give
// or take a character or two: a frame that runs on further is read as it stands.
bool DigitsFillFrame(const Window& w, int at) {
  constexpr int kSlack = 2;
  const int end = at +
                  FrameLength(w.slots[static_cast<std::size_t>(at)].c,
                              w.slots[static_cast<std::size_t>(at) + 1].c) -
                  kHeaderLength;
  int run = at;
  while (run < w.size && HexDigitValue(w.slots[static_cast<std::size_t>(run)].c) >= 0) ++run;
  return run >= end - kSlack && run <= end + kSlack;
}

// How many characters of the window the header at its start takes (0: no header there), and
// whether it was garbled.
struct HeaderInText {
  int length = 0;
  bool garbled = false;
};

// With `headerOnly` the fields after a garbled header are taken to fit (a first, quick look).
HeaderInText MatchHeader(const Window& w, bool headerOnly = false) {
  const std::string_view h = kBeaconHeader;
  auto fit = [headerOnly](const Window& window, int at) {
    return headerOnly || FieldsFit(window, at);
  };
  const int n = static_cast<int>(h.size());
  auto at = [&w](int k) { return w.slots[static_cast<std::size_t>(k)].c; };
  if (SlotsEqual(w, 0, h)) {
    // One character added right after the header: no mode there, but one with fields that
    // fit it a character on.
    if (!headerOnly && n + 2 < w.size && FrameLength(at(n), at(n + 1)) == 0 &&
        FieldsFit(w, n + 1) && DigitsFillFrame(w, n + 1)) {
      return {n + 1, true};
    }
    return {n, false};
  }
  if (at(0) != 'Q') {
    // The first character dropped.
    if (SlotsEqual(w, 0, h.substr(1)) && fit(w, n - 1)) return {n - 1, true};
    return {};
  }
  // One character read wrong.
  if (w.size >= n) {
    int wrong = 0;
    for (int k = 1; k < n; ++k) wrong += at(k) != h[static_cast<std::size_t>(k)];
    if (wrong == 1 && fit(w, n)) return {n, true};
  }
  for (int k = 1; k < n; ++k) {
    const std::size_t split = static_cast<std::size_t>(k);
    // One character dropped at k.
    if (SlotsEqual(w, 0, h.substr(0, split)) && SlotsEqual(w, k, h.substr(split + 1)) &&
        fit(w, n - 1)) {
      return {n - 1, true};
    }
    // One character added at k.
    if (SlotsEqual(w, 0, h.substr(0, split)) && SlotsEqual(w, k + 1, h.substr(split)) &&
        fit(w, n + 1)) {
      return {n + 1, true};
    }
  }
  return {};
}

// The header at byte p of a line ending at lineEnd, read into `scan` (0 length: none). A
// garbled reading loses to the real header one or two characters on: then it took a
// character of the chatter before.
// With `wholeWindow` false a real header leaves only its own characters in `scan`.
HeaderInText HeaderAt(std::string_view text, std::size_t p, std::size_t lineEnd, Window& scan,
                      Window& lookahead, bool wholeWindow = true) {
  // A quick look at the header's characters before the whole window.
  Gather(text, p, lineEnd, scan, static_cast<int>(kBeaconHeader.size()) + 1);
  const HeaderInText look = MatchHeader(scan, true);
  if (look.length == 0) return {};
  if (!look.garbled && !wholeWindow) return look;
  Gather(text, p, lineEnd, scan);
  const HeaderInText match = MatchHeader(scan);
  if (!match.garbled) return match;
  for (int k = 1; k <= 2 && k < scan.size; ++k) {
    Gather(text, scan.slots[static_cast<std::size_t>(k)].raw, lineEnd, lookahead);
    const HeaderInText later = MatchHeader(lookahead);
    if (later.length > 0 && !later.garbled) return {};
  }
  return match;
}

// A header found in a line: its bytes, and where its frame should end.
struct Header {
  std::size_t begin;
  std::size_t end;  // one past its last byte
  bool garbled;
  int frameEnd;    // index in its window just past the frame, or -1 when the mode has no layout
  int modeAt = 0;  // index in its window of the mode's first digit
};

// A cut between pieces of a line: bytes [begin, end) (blanks, or a garbled header) are
// replaced by a line break, and then by the real header when `header` is set.
struct Cut {
  std::size_t begin;
  std::size_t end;
  bool breaks;
  bool repair;
};

// Where the frame's run of digits from its mode on (blanks aside) ends, as an index of its
// window, at most `before`.
int DigitsEnd(const Header& header, const Window& w, int before) {
  int end = header.modeAt;
  while (end < before && HexDigitValue(w.slots[static_cast<std::size_t>(end)].c) >= 0) ++end;
  return end;
}

// Where a frame ends, as an index of its window: at its mode's length, unless its digits
// (blanks aside) end elsewhere. Its mode may have been misread (a mode-2 frame read as 04 or
// 08, a mode-4 frame read as 02): when the digits end near another mode's length, the frame
// ends there; when they run on further, it ends with them. Either way it is neither cut into
// a whole-looking frame and chatter nor kept with the chatter after it; the decode marks it.
int FrameEnd(const Header& header, const Window& w, int before) {
  constexpr int kSlack = 2;  // a character or two dropped or added
  const int digitsEnd = DigitsEnd(header, w, before);
  auto near = [digitsEnd](int end) {
    return digitsEnd >= end - kSlack && digitsEnd <= end + kSlack;
  };
  if (near(header.frameEnd)) return header.frameEnd;
  for (const ModeLayout& layout : kModeLayouts) {
    const int end = header.modeAt + layout.length - kHeaderLength;
    if (near(end)) return end;
  }
  return std::max(header.frameEnd, digitsEnd);
}

class Breaker {
 public:
  Breaker(std::string_view text, LineBreakPlan& plan) : text_(text), plan_(plan) {
    const std::size_t lf = text.find('\n');
    lineBreak_ = (lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r') ? "\r\n" : "\n";
  }

  void Run() {
    std::size_t start = 0;
    while (start < text_.size()) {
      std::size_t next = text_.find('\n', start);
      if (next == std::string_view::npos) next = text_.size();
      std::size_t end = next;
      if (end > start && text_[end - 1] == '\r') --end;
      // The mask line under this one, if any.
      std::optional<std::pair<std::size_t, std::size_t>> mask;
      if (next < text_.size()) {
        std::size_t maskEnd = text_.find('\n', next + 1);
        if (maskEnd == std::string_view::npos) maskEnd = text_.size();
        std::size_t maskContentEnd = maskEnd;
        if (maskContentEnd > next + 1 && text_[maskContentEnd - 1] == '\r') --maskContentEnd;
        if (IsDoubtMaskLine(text_.substr(next + 1, maskContentEnd - next - 1))) {
          mask = std::make_pair(next + 1, maskContentEnd);
        }
      }
      BreakLine(start, end, mask);
      // A mask line belongs to the line above it, whether that was broken or not.
      if (mask) {
        const std::size_t after = text_.find('\n', mask->first);
        next = after == std::string_view::npos ? text_.size() : after;
      }
      start = next + 1;
    }
  }

 private:
  void BreakLine(std::size_t lineStart, std::size_t lineEnd,
                 const std::optional<std::pair<std::size_t, std::size_t>>& mask) {
    cuts_.clear();
    std::optional<Header> pending;  // the last header, its end not yet settled
    std::size_t pieceStart = lineStart;
    std::size_t p = lineStart;
    while (p < lineEnd) {
      // The next byte where a header may start.
      while (p < lineEnd && !kHeaderStart[static_cast<unsigned char>(text_[p])]) ++p;
      if (p >= lineEnd) break;
      // The pending header keeps its window; the other one takes the line from here on.
      Window& scan = windows_[1 - pendingWindow_];
      const HeaderInText match = HeaderAt(text_, p, lineEnd, scan, lookahead_);
      if (match.length == 0) {
        ++p;
        continue;
      }
      if (pending) SettleEnd(*pending, windows_[pendingWindow_], p, pieceStart);
      pendingWindow_ = 1 - pendingWindow_;
      Header header{p, scan.slots[static_cast<std::size_t>(match.length - 1)].raw + 1,
                    match.garbled, -1};
      if (match.length + 2 <= scan.size) {
        const int length = FrameLength(scan.slots[static_cast<std::size_t>(match.length)].c,
                                       scan.slots[static_cast<std::size_t>(match.length) + 1].c);
        if (length > 0) header.frameEnd = match.length + length - kHeaderLength;
      }
      header.modeAt = match.length;
      // A break before the header when anything but blanks stands before it on its piece.
      std::size_t blanks = p;
      while (blanks > pieceStart && text_[blanks - 1] == ' ') --blanks;
      const bool inside = blanks > pieceStart;
      if (inside) ++plan_.headersInsideLines;
      if (header.garbled) ++plan_.headersRepaired;
      if (inside || header.garbled) {
        cuts_.push_back(
            Cut{inside ? blanks : p, header.garbled ? header.end : p, inside, header.garbled});
      }
      if (inside) pieceStart = p;
      pending = header;
      p = header.end;
    }
    if (pending) SettleEnd(*pending, windows_[pendingWindow_], lineEnd, pieceStart);
    if (!cuts_.empty()) Emit(lineStart, lineEnd, mask);
  }

  // Cuts the chatter after a frame of known length onto a line of its own, when more than a
  // character or two stand between the frame's end and `limit` (the next header or the
  // line's end).
  void SettleEnd(const Header& header, const Window& w, std::size_t limit,
                 std::size_t& pieceStart) {
    if (header.frameEnd < 0) return;
    int before = 0;  // characters of the window before the limit
    while (before < w.size && w.slots[static_cast<std::size_t>(before)].raw < limit) ++before;
    const int end = FrameEnd(header, w, before);
    if (before <= end - 2) return;
    auto slot = [&w](int k) { return w.slots[static_cast<std::size_t>(k)]; };
    // More than two characters past the frame's length, or anything but hexadecimal digits
    // after the place, tell chatter from a frame a character or two too long.
    auto chatterFrom = [&](int k) {
      if (before > end + 2) return true;
      for (int i = k; i < before; ++i) {
        if (HexDigitValue(slot(i).c) < 0) return true;
      }
      return false;
    };
    // The blank nearest to the frame's length, within two characters of it, after which
    // chatter stands; a blank closing a group of four digits (every mode ends with one) first.
    int at = -1;
    int best = 1 << 20;
    for (int k = end - 2; k <= end + 2; ++k) {
      if (k <= static_cast<int>(kBeaconHeader.size()) || k >= before || !slot(k).blankBefore ||
          !chatterFrom(k)) {
        continue;
      }
      int group = 0;
      while (group < k && HexDigitValue(slot(k - 1 - group).c) >= 0 &&
             (group == 0 || !slot(k - group).blankBefore)) {
        ++group;
      }
      const int score = (group == 4 ? 0 : 10) + (k > end ? k - end : end - k);
      if (score < best) {
        best = score;
        at = k;
      }
    }
    if (at < 0) {
      // Chatter glued to the frame is cut at the frame's length only when the frame's digits
      // end right there: with a character dropped or added inside, the cut would shift
      // characters between the frame and the chatter, and the frame could look whole.
      if (before <= end + 2 || DigitsEnd(header, w, before) != end) return;
      at = end;
    }
    const std::size_t cutEnd = w.slots[static_cast<std::size_t>(at)].raw;
    std::size_t cutBegin = cutEnd;
    while (text_[cutBegin - 1] == ' ') --cutBegin;
    // The header's own cut comes first in the list; this one follows it.
    cuts_.push_back(Cut{cutBegin, cutEnd, true, false});
    pieceStart = cutEnd;
  }

  void Emit(std::size_t lineStart, std::size_t lineEnd,
            const std::optional<std::pair<std::size_t, std::size_t>>& mask) {
    std::sort(cuts_.begin(), cuts_.end(),
              [](const Cut& a, const Cut& b) { return a.begin < b.begin; });
    // The mask's marks for each piece of the line, when a mask line stands under it.
    std::vector<std::string> pieceMasks;
    if (mask) pieceMasks = SplitMask(lineStart, lineEnd, *mask);
    std::size_t piece = 0;
    for (const Cut& cut : cuts_) {
      std::string replacement;
      if (cut.breaks) {
        if (mask && !pieceMasks[piece].empty()) {
          replacement += lineBreak_;
          replacement += pieceMasks[piece];
        }
        replacement += lineBreak_;
        ++piece;
      }
      if (cut.repair) replacement += kBeaconHeader;
      plan_.edits.push_back(
          TextEdit{cut.repair ? TextEdit::Kind::kHeaderRepair : TextEdit::Kind::kBreak, cut.begin,
                   cut.end - cut.begin, std::move(replacement)});
    }
    if (mask) {
      // The last piece keeps the mask line's place; the line goes when nothing is left on it.
      const std::string& last = pieceMasks.back();
      if (last.empty()) {
        plan_.edits.push_back(
            TextEdit{TextEdit::Kind::kMaskRealigned, lineEnd, mask->second - lineEnd, ""});
      } else {
        plan_.edits.push_back(TextEdit{TextEdit::Kind::kMaskRealigned, mask->first,
                                       mask->second - mask->first, last});
      }
    }
  }

  // The mask line cut into the pieces of its line: for each piece the marks at their columns
  // in the piece as written (empty when the piece has none). A mark over blanks taken out at
  // a break stays at the end of the piece before; one over a repaired header stays on it.
  std::vector<std::string> SplitMask(std::size_t lineStart, std::size_t lineEnd,
                                     std::pair<std::size_t, std::size_t> mask) {
    std::size_t pieces = 1;
    for (const Cut& cut : cuts_) pieces += cut.breaks;
    std::vector<std::string> out(pieces);
    auto mark = [&out](std::size_t piece, std::size_t column) {
      std::string& line = out[piece];
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column] = '?';
    };
    std::size_t piece = 0;
    std::size_t column = 0;
    std::size_t raw = lineStart;
    std::size_t next = 0;  // the next cut
    const std::size_t maskWidth = mask.second - mask.first;
    auto marked = [&](std::size_t r) {
      const std::size_t m = r - lineStart;
      return m < maskWidth && text_[mask.first + m] == '?';
    };
    const std::size_t last = std::max(lineEnd, lineStart + maskWidth);
    while (raw < last) {
      if (next < cuts_.size() && cuts_[next].begin == raw) {
        const Cut& cut = cuts_[next++];
        const std::size_t before = column;
        if (cut.breaks) {
          ++piece;
          column = 0;
        }
        const std::size_t opening = column;
        if (cut.repair) column += kBeaconHeader.size();
        for (std::size_t r = cut.begin; r < cut.end; ++r) {
          if (!marked(r)) continue;
          if (cut.repair) {
            mark(piece, opening + std::min(r - cut.begin, kBeaconHeader.size() - 1));
          } else {
            mark(piece - 1, before + (r - cut.begin));
          }
        }
        raw = cut.end;
        continue;
      }
      if (marked(raw)) mark(piece, column);
      ++column;
      ++raw;
    }
    return out;
  }

  std::string_view text_;
  LineBreakPlan& plan_;
  std::string lineBreak_;
  std::vector<Cut> cuts_;
  std::array<Window, 2> windows_;
  int pendingWindow_ = 0;
  Window lookahead_;
};

}  // namespace

LineBreakPlan PlanLineBreaks(std::string_view text) {
  LineBreakPlan plan;
  Breaker(text, plan).Run();
  return plan;
}

std::string ApplyTextEdits(std::string_view text, const std::vector<TextEdit>& edits) {
  std::string out;
  std::size_t grow = 0;
  for (const TextEdit& e : edits) grow += e.replacement.size();
  out.reserve(text.size() + grow);
  std::size_t at = 0;
  for (const TextEdit& e : edits) {
    out.append(text.substr(at, e.position - at));
    out += e.replacement;
    at = e.position + e.length;
  }
  out.append(text.substr(at));
  return out;
}

bool HasHeadersInsideLines(std::string_view text) {
  Window window;
  Window lookahead;
  bool lineOpen = true;  // nothing but blanks so far on this line
  std::size_t lineEnd = 0;
  for (std::size_t p = 0; p < text.size(); ++p) {
    const char c = text[p];
    if (c == '\n') {
      lineOpen = true;
      continue;
    }
    if (kHeaderStart[static_cast<unsigned char>(c)]) {
      if (lineEnd <= p) {
        lineEnd = text.find('\n', p);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        if (lineEnd > p && text[lineEnd - 1] == '\r') --lineEnd;
      }
      const HeaderInText match = HeaderAt(text, p, lineEnd, window, lookahead, false);
      if (match.length > 0) {
        if (!lineOpen) return true;
        // A header opening its line: go on after it (its own letters are no header).
        p = window.slots[static_cast<std::size_t>(match.length - 1)].raw;
        lineOpen = false;
        continue;
      }
    }
    if (c != ' ') lineOpen = false;
  }
  return false;
}

std::string BreakLinesAtHeaders(std::string_view text) {
  const LineBreakPlan plan = PlanLineBreaks(text);
  if (plan.Empty()) return std::string(text);
  return ApplyTextEdits(text, plan.edits);
}

}  // namespace kirav
