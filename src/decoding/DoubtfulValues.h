#pragma once
// Which decoded values cannot be trusted, and the ones that can be set right.
//
// A value is doubtful when its field held a character that is not a hexadecimal digit (also
// a character a decoder printed as its dots and dashes, such as <._.__>), when its field is
// missing or cut short, when a doubt mask marks one of its characters (DoubtMask.h), when
// the mode itself is unsure, and when the frame's length does not fit its mode: then every
// field from the first place where a character may have been dropped or added.
//
// The satellite keys blanks between its groups (header, mode, time, status, the reset
// counters or mode 8's long field, and each four-digit field). Where they came through, a
// group of the right length is read where it stands even when an earlier group lost or
// gained a character; such a re-read value is still marked doubtful. A blank where none
// belongs, or none where one does, marks the fields beside it.
//
// A satellite time that does not lie between the times of its neighbouring frames is
// doubtful too.
#include <string_view>

#include "decoding/RecordTable.h"

namespace kirav {

// Judges the frame the pass has just stored into `record` from its line as received (blanks
// kept, no line break) and the line after it (a doubt mask, or anything else).
void JudgeFrame(std::string_view line, std::string_view nextLine, TelemetryRecord& record);

// Marks the satellite times out of step with their neighbours in records 1 to FrameCount.
void JudgeSatelliteTimes(RecordTable& records);

}  // namespace kirav
