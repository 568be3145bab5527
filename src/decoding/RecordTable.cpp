/*
 * Keeps decoded records in a vector indexed from 1, where records 1 to 100 always exist and more
 * are appended as the frame count grows past 100. Record maps a record number to its slot, or to
 * nullptr when out of range, and every channel and mode accessor goes through it, so bad numbers
 * fail without touching storage. ReplaceFrames splices a run of counted frames and then restores
 * the 100-record floor.
 */
#include "decoding/RecordTable.h"

#include <algorithm>
#include <iterator>

namespace kirav {

RecordTable::RecordTable() : records_(kFixedRecords) {}

TelemetryRecord* RecordTable::Record(int record) {
  // Record numbers of 0 or below are rejected, and number n lives at index n-1.
  if (record < 1 || record > Size()) return nullptr;
  return &records_[static_cast<std::size_t>(record - 1)];
}

const TelemetryRecord* RecordTable::Record(int record) const {
  if (record < 1 || record > Size()) return nullptr;
  return &records_[static_cast<std::size_t>(record - 1)];
}

bool RecordTable::StoreChannel(int record, ChannelIndex channel, double value) {
  // A bad channel short-circuits to nullptr, so the channel never indexes values unchecked.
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
  // Counts up to 100 reuse the fixed records; the 101st frame appends record 101.
  if (frameCount_ > Size()) records_.emplace_back();
  return true;
}

void RecordTable::Reset() {
  frameCount_ = 0;
  records_.assign(kFixedRecords, TelemetryRecord{});
}

void RecordTable::ReplaceFrames(int first, int count, std::vector<TelemetryRecord>&& frames) {
  const auto counted = static_cast<std::size_t>(frameCount_);
  const auto begin = static_cast<std::size_t>(first);
  const auto removed = static_cast<std::size_t>(count);
  // This is computed before the checks, but it is used only once they show that removed is at most
  // the count.
  const std::size_t newCount = counted - removed + frames.size();
  if (first < 0 || count < 0 || begin + removed > counted ||
      newCount > static_cast<std::size_t>(kMaxFrameCount)) {
    return;
  }
  // Dropping the records past the count makes the splice below work on counted frames only.
  records_.resize(counted);  // the records past the count hold nothing
  const std::size_t common = std::min(removed, frames.size());
  // With 10 counted, first 2, count 3 and 5 frames: indices 2 to 4 are overwritten, and the 2
  // remaining frames are inserted at index 5, giving 12.
  std::move(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(common),
            records_.begin() + static_cast<std::ptrdiff_t>(begin));
  const auto at = records_.begin() + static_cast<std::ptrdiff_t>(begin + common);
  if (removed > common) {
    // With 1 frame instead: index 2 is overwritten and indices 3 and 4 are erased, giving 8.
    records_.erase(at, at + static_cast<std::ptrdiff_t>(removed - common));
  } else {
    records_.insert(at,
                    std::make_move_iterator(frames.begin() + static_cast<std::ptrdiff_t>(common)),
                    std::make_move_iterator(frames.end()));
  }
  frameCount_ = static_cast<std::int16_t>(newCount);
  // A count below 100 has shrunk the vector, so the fixed records are put back as zeros.
  if (records_.size() < static_cast<std::size_t>(kFixedRecords)) records_.resize(kFixedRecords);
}

}  // namespace kirav
