#pragma once
// Putting every beacon frame of a CW decoder's text on a line of its own.
//
// Many decoders print a whole pass as one line, with the operator's or other stations' chatter
// (call signs, VVV) between the frames. The decode pass reads one frame per line, so the
// breaker rewrites the text:
// - a line break before every beacon header that does not open its line, also where blanks
//   split the header or where one of its characters was garbled, dropped or added; such a
//   garbled header only counts when a mode and fields that fit it follow, and it is written
//   out as the real header;
// - a line break after a frame of known mode where more text follows on its line, at the
//   blank nearest to the frame's length (chatter glued to the frame is cut at that length);
// - a doubt mask line (see DoubtMask.h) under a line that is broken follows its pieces.
// Nothing else changes: every character outside the inserted breaks and the repaired
// headers stays, in order; only the blanks at a new break are taken out.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kirav {

struct TextEdit {
  enum class Kind {
    kBreak,          // blanks (possibly none) replaced by one line break
    kHeaderRepair,   // a garbled header (and the blanks before it) replaced by the header
    kMaskRealigned,  // a doubt mask line rewritten to follow the pieces of its frame line
  };
  Kind kind;
  std::size_t position;  // byte offset into the original text
  std::size_t length;    // bytes of the original text replaced
  std::string replacement;
};

struct LineBreakPlan {
  std::vector<TextEdit> edits;  // in text order, never overlapping
  // Headers (real or repaired) that did not open their line.
  int headersInsideLines = 0;
  int headersRepaired = 0;

  bool Empty() const { return edits.empty(); }
};

// What the breaker would change. Line breaks are LF or CR LF; inserted breaks take CR LF
// when the text's first line break is CR LF, LF otherwise.
LineBreakPlan PlanLineBreaks(std::string_view text);

// The text with the edits made.
std::string ApplyTextEdits(std::string_view text, const std::vector<TextEdit>& edits);

// Whether some header (also a garbled one) does not open its line: a quick look for the
// window's hint, without planning anything.
bool HasHeadersInsideLines(std::string_view text);

// Both in one step.
std::string BreakLinesAtHeaders(std::string_view text);

}  // namespace kirav
