#pragma once
// The decode pass: beacon text in, records out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoding/BeaconFormat.h"
#include "decoding/RecordTable.h"

namespace kirav {

// How the channel rows read: a mode-2 frame sets the default captions, a gyro frame (mode 4
// at its whole length) turns channels 14 to 16 into the gyro rates and hides 17 and 18.
enum class ChannelLayout : std::uint8_t { kDefault, kGyro };

// The layout a frame sets, with the mode label that goes with it: the last such frame of a
// text decides what shows after its pass.
struct LayoutChoice {
  ChannelLayout layout;
  int mode;
  bool operator==(const LayoutChoice&) const = default;
};

// The mode label for a layout choice: "Mode (2)".
std::string ModeLabel(const LayoutChoice& choice);

// What a pass found besides the records themselves (and their doubtful marks), which stand in
// the record table.
struct DecodeResult {
  int frameCount = 0;
  // Frames past the frame count's limit (RecordTable::kMaxFrameCount): neither counted nor
  // stored.
  std::size_t framesNotKept = 0;
  // The layout and mode label in force at the end of the text; none when no frame set one
  // (the window then keeps what it shows).
  std::optional<LayoutChoice> layout;
  bool operator==(const DecodeResult&) const = default;
};

// Decodes the whole text afresh: the records become exactly the frames of this text.
// Lines end at LF, a CR just before it belonging to the line break (so CR LF and LF text
// split alike, as IncrementalDecoder splits it); every line that opens with the beacon
// header (after upper case and removal of blanks) is one frame.
DecodeResult DecodeBeaconText(std::string_view text, RecordTable& records);

// One line as the pass sees it.
struct LineReading {
  bool frame = false;                  // opens with the beacon header
  std::optional<LayoutChoice> layout;  // the layout the frame sets, if any
};

// Reads one line (without its line break). When it is a frame and `record` is given, the
// frame is decoded into it afresh and judged, with `nextLine` (the line after it, empty when
// none) as its possible doubt mask. The satellite-time rule, which needs the neighbouring
// frames, is not applied here.
LineReading DecodeLine(std::string_view line, std::string_view nextLine, TelemetryRecord* record);

// "3 frames past frame 32767 were not kept", for the operator.
std::string FramesNotKeptMessage(std::size_t framesNotKept);

// Every LF without a CR before it becomes CR LF: the decode log's line breaks.
std::string WithCrLfLineBreaks(std::string_view text);
// The same into `out`, which keeps its storage from one call to the next.
void WithCrLfLineBreaks(std::string_view text, std::string& out);

}  // namespace kirav
