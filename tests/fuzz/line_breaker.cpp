// The line breaker over any text: it neither crashes nor hangs; its edits stand in text order
// without overlapping; a break only takes out blanks and puts in one line break, a repair
// puts in the header (after a line break or not) for blanks and a header with at most one
// character dropped or added, and a rewritten doubt mask holds only blanks, '?' and line
// breaks. So every other character of the text is kept, in order. The quick look for the
// window's hint agrees with the plan, and the broken text decodes like any other.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/LineBreaker.h"
#include "decoding/RecordTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kirav::LineBreakPlan plan = kirav::PlanLineBreaks(text);
  std::size_t previousEnd = 0;
  for (const kirav::TextEdit& e : plan.edits) {
    FUZZ_CHECK(e.position >= previousEnd);
    FUZZ_CHECK(e.position + e.length <= text.size());
    previousEnd = e.position + e.length;
    const std::string_view removed = text.substr(e.position, e.length);
    switch (e.kind) {
      case kirav::TextEdit::Kind::kBreak:
        FUZZ_CHECK(removed.find_first_not_of(' ') == std::string_view::npos);
        FUZZ_CHECK(e.replacement == "\n" || e.replacement == "\r\n" ||
                   e.replacement.find_first_not_of(" ?\r\n") == std::string::npos);
        break;
      case kirav::TextEdit::Kind::kHeaderRepair: {
        // The put-in text ends with the header; before it at most a break and a mask line.
        const std::string_view put = e.replacement;
        FUZZ_CHECK(put.ends_with(kirav::kBeaconHeader));
        const std::string_view before = put.substr(0, put.size() - kirav::kBeaconHeader.size());
        FUZZ_CHECK(before.find_first_not_of(" ?\r\n") == std::string_view::npos);
        std::size_t chars = 0;
        for (char c : removed) chars += c != ' ';
        FUZZ_CHECK(chars + 1 >= kirav::kBeaconHeader.size());
        FUZZ_CHECK(chars <= kirav::kBeaconHeader.size() + 1);
        break;
      }
      case kirav::TextEdit::Kind::kMaskRealigned:
        FUZZ_CHECK(removed.find_first_not_of(" ?\r\n") == std::string_view::npos);
        FUZZ_CHECK(e.replacement.find_first_not_of(" ?\r\n") == std::string::npos);
        break;
    }
  }
  FUZZ_CHECK(kirav::HasHeadersInsideLines(text) == (plan.headersInsideLines > 0));
  const std::string broken = kirav::ApplyTextEdits(text, plan.edits);
  FUZZ_CHECK(broken == kirav::BreakLinesAtHeaders(text));
  kirav::RecordTable records;
  kirav::DecodeBeaconText(broken, records);
  return 0;
}
