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
// gained a character; such a re-read value is still marked doubtful. A blank may also stand
// between any two fields; one inside a field, or none where a group starts in a frame that
// has blanks, marks the fields beside it.
//
// A satellite time that does not lie between the times of its neighbouring frames is
// doubtful too.
#include <span>
#include <string_view>
#include <vector>

#include "decoding/RecordTable.h"

namespace kirav {

// Judges the frame the pass has just stored into `record` from its line as received (blanks
// kept, no line break) and the line after it (a doubt mask, or anything else).
void JudgeFrame(std::string_view line, std::string_view nextLine, TelemetryRecord& record);

// Marks the satellite times out of step with their neighbours in records 1 to FrameCount.
void JudgeSatelliteTimes(RecordTable& records);

// The parts of that rule, for a decoder that judges again only what an edit changed.
// Whether the record's time takes part: mode 2, 4 or 8, and not doubtful from its own line.
bool HasTrustedTime(const TelemetryRecord& record);
// For the trusted times in frame order, which are out of step (1) with their neighbours.
void FindTimesOutOfStep(std::span<const double> times, std::vector<char>& outOfStep);
// Marks the record's time doubtful, with the characters it was read from.
void MarkTimeOutOfStep(TelemetryRecord& record);

}  // namespace kirav
