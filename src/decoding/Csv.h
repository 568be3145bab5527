#pragma once
// The records of a pass as CSV, for spreadsheets and scripts.
#include <string>

#include "decoding/RecordTable.h"

namespace kirav {

// A header row "Record,Mode," and the 19 default captions, then one row per counted frame:
// record number, mode, and the 19 values in the shortest text that reads back as the same
// double. Rows end with LF.
std::string RecordsCsv(const RecordTable& records);

// The shortest text that reads back as the same double (74565, 3.3000000000000003, -0.01).
std::string ShortestDouble(double value);

}  // namespace kirav
