#pragma once
// The decode pass: beacon text in, records out.
#include <cstddef>
#include <string>
#include <string_view>

#include "decoding/DecodeLog.h"
#include "decoding/DecodeView.h"
#include "decoding/RecordTable.h"

namespace kirav {

inline constexpr std::string_view kBeaconHeader = "QZ7KTRKIRAV";

// What a pass could not do.
struct DecodeSummary {
  // Frames past the frame count's limit (RecordTable::kMaxFrameCount): neither counted nor
  // stored.
  std::size_t framesNotKept = 0;
};

// Decodes the whole text afresh: the records become exactly the frames of this text.
// Lines are separated by CR LF; every line that opens with the beacon header (after upper
// case and removal of blanks) is one frame. Afterwards the text is written to the day's
// decode log when `log` is given, and `view.RefreshAfterDecode()` runs.
DecodeSummary DecodeBeaconText(std::string_view text, RecordTable& records, DecodeView& view,
                               const DecodeLogPlace* log);

// "3 frames past frame 32767 were not kept", for the operator.
std::string FramesNotKeptMessage(std::size_t framesNotKept);

// Every LF without a CR before it becomes CR LF, so text from a Linux file or a Qt text box
// splits into the same lines as text with CR LF line breaks.
std::string WithCrLfLineBreaks(std::string_view text);
// The same into `out`, which keeps its storage from one call to the next.
void WithCrLfLineBreaks(std::string_view text, std::string& out);

}  // namespace kirav
