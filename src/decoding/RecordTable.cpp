#include "decoding/RecordTable.h"

namespace kirav {

RecordTable::RecordTable() : records_(kFixedRecords) {}

TelemetryRecord* RecordTable::Record(int record) {
  if (record < 1 || record > Size()) return nullptr;
  return &records_[static_cast<std::size_t>(record - 1)];
}

const TelemetryRecord* RecordTable::Record(int record) const {
  if (record < 1 || record > Size()) return nullptr;
  return &records_[static_cast<std::size_t>(record - 1)];
}

bool RecordTable::StoreChannel(int record, ChannelIndex channel, double value) {
  TelemetryRecord* r = IsChannel(channel) ? Record(record) : nullptr;
  if (r == nullptr) return false;
  r->values[static_cast<std::size_t>(channel)] = value;
  return true;
}

std::optional<double> RecordTable::ReadChannel(int record, ChannelIndex channel) const {
  const TelemetryRecord* r = IsChannel(channel) ? Record(record) : nullptr;
  if (r == nullptr) return std::nullopt;
  return r->values[static_cast<std::size_t>(channel)];
}

bool RecordTable::SetMode(int record, int mode) {
  TelemetryRecord* r = Record(record);
  if (r == nullptr) return false;
  r->mode = mode;
  return true;
}

std::optional<int> RecordTable::Mode(int record) const {
  const TelemetryRecord* r = Record(record);
  if (r == nullptr) return std::nullopt;
  return r->mode;
}

bool RecordTable::IncrementFrameCount() {
  if (frameCount_ == kMaxFrameCount) return false;
  ++frameCount_;
  if (frameCount_ > Size()) records_.emplace_back();
  return true;
}

void RecordTable::Reset() {
  frameCount_ = 0;
  records_.assign(kFixedRecords, TelemetryRecord{});
}

}  // namespace kirav
