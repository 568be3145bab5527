// The line breaker over any text: it neither crashes nor hangs; its edits stand in text order
// without overlapping; a break only takes out blanks and puts in one line break, a repair
// puts in the header (after a line break or not) for blanks and a header with at most one
// character dropped or added, and a rewritten doubt mask holds only blanks, '?' and line
// breaks. So every other character of the text is kept, in order. The quick look for the
// window's hint agrees with the plan, and the broken text decodes like any other.
//
// The input also picks a frame, one character changed in it (put in, taken out or replaced)
// and chatter after it or not: breaking that line never leaves a value unmarked, with another
// value than was keyed, that the decode of the changed frame as a line of its own marks.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/LineBreaker.h"
#include "decoding/RecordTable.h"

namespace {

void CheckCorruptedFrame(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  static const std::string kFrames[] = {
      "QZ7KTRKIRAV 02 00012345 A5 0301000205 1F40 FF9C 0FA0 FFF6 61A8 0CE4",
      "QZ7KTRKIRAV0200012345A503010002051F40FF9C0FA0FFF661A80CE4",
      "QZ7KTRKIRAV 04 00012346 A5 0301000205 1F40 FC18 03E8 0CE4",
      "QZ7KTRKIRAV0400012346A503010002051F40FC1803E80CE4",
      "QZ7KTRKIRAV 08 00012347 A5 0000000400 0CE4",
      "QZ7KTRKIRAV0800012347A500000004000CE4",
  };
  static const char* kChatter[] = {"", " K", " DE QB8XR", "VVV"};
  const std::string& frame = kFrames[data[0] % std::size(kFrames)];
  std::string line = frame;
  const std::size_t at = data[1] % (frame.size() + 1);
  const char c = static_cast<char>(data[2]);
  switch (data[0] / 8 % 3) {
    case 0:
      line.insert(at, 1, c);
      break;
    case 1:
      if (at < line.size()) line.erase(at, 1);
      break;
    default:
      if (at < line.size()) line[at] = c;
      break;
  }
  if (line.find_first_of("\r\n") != std::string::npos) return;
  const std::string text = line + kChatter[data[3] % std::size(kChatter)];
  kirav::RecordTable keyed;
  kirav::RecordTable alone;
  kirav::RecordTable broken;
  kirav::DecodeBeaconText(frame, keyed);
  kirav::DecodeBeaconText(line, alone);
  if (alone.FrameCount() == 0) return;
  kirav::DecodeBeaconText(kirav::WithCrLfLineBreaks(kirav::BreakLinesAtHeaders(text)), broken);
  FUZZ_CHECK(broken.FrameCount() >= 1);
  const kirav::TelemetryRecord& before = *alone.Record(1);
  const kirav::TelemetryRecord& after = *broken.Record(1);
  const kirav::TelemetryRecord& truth = *keyed.Record(1);
  for (kirav::ChannelIndex ch = 0; ch < kirav::kChannelCount; ++ch) {
    const auto i = static_cast<std::size_t>(ch);
    const bool right = after.mode == truth.mode && after.values[i] == truth.values[i];
    FUZZ_CHECK(!before.IsDoubtful(ch) || after.IsDoubtful(ch) || right);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckCorruptedFrame(data, size);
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
