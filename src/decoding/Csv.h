#pragma once
// The records of a pass as CSV, for spreadsheets and scripts.
#include <string>

#include "decoding/RecordTable.h"

namespace kirav {

// A header row "Record,Mode,", a caption per channel naming what it holds in every mode
// ("Battery Curr / Gyro X") and "Doubtful"; then one row per counted frame: record number,
// mode, the 19 values in the shortest text that reads back as the same double, and the
// captions of the doubtful channels joined by "; " (empty when every value is sure). Rows
// end with LF.
std::string RecordsCsv(const RecordTable& records);

std::string CsvHeader();
// The captions (as the record's mode names them) of its doubtful channels, joined by "; ".
std::string DoubtfulCaptions(const TelemetryRecord& record);

// The shortest text that reads back as the same double (74565, 3.3000000000000003, -0.01).
std::string ShortestDouble(double value);

}  // namespace kirav
