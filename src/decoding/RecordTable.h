#pragma once
// The decoded telemetry of one run: records, the frame count and the selected channel.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/Channels.h"

namespace kirav {

// What was received for a frame with doubtful values: the frame line as it came, and the
// characters each channel was read from.
struct ReceivedFrame {
  std::string line;
  std::array<std::string, kChannelCount> fields;
};

// One decoded frame: a value per channel, 0 until written, and the frame's mode. A channel
// whose value cannot be trusted is marked doubtful, with what was received for it.
struct TelemetryRecord {
  std::array<double, kChannelCount> values{};
  int mode = 0;
  std::uint32_t doubtful = 0;                     // bit c: channel c
  std::shared_ptr<const ReceivedFrame> received;  // set when any channel is doubtful

  bool IsDoubtful(ChannelIndex channel) const {
    return IsChannel(channel) && (doubtful >> channel & 1u) != 0;
  }
  // The characters the channel was read from, empty when it is sure.
  std::string_view ReceivedChars(ChannelIndex channel) const {
    if (!received || !IsDoubtful(channel)) return {};
    return received->fields[static_cast<std::size_t>(channel)];
  }
};

// Records numbered from 1. Records 1 to 100 always exist; the table grows with the frame
// count so that every counted frame has a record, up to the count's limit of 32767.
class RecordTable {
 public:
  static constexpr int kFixedRecords = 100;
  static constexpr int kMaxFrameCount = 32767;

  RecordTable();

  // Replaces one channel of one record; false (and nothing stored) outside the table.
  bool StoreChannel(int record, ChannelIndex channel, double value);
  // The stored value, or nothing for a record or channel outside the table.
  std::optional<double> ReadChannel(int record, ChannelIndex channel) const;

  bool SetMode(int record, int mode);
  std::optional<int> Mode(int record) const;

  // Number of the highest readable record: 100, or the frame count when it is larger.
  int Size() const { return static_cast<int>(records_.size()); }

  // Number of frames counted in the current pass, 0 to 32767.
  std::int16_t FrameCount() const { return frameCount_; }
  // Counts one more frame and makes its record; false at the limit, where the count stays.
  bool IncrementFrameCount();

  // Back to the state at start: 100 records of zeros and no frame counted.
  void Reset();

  // The record with that number, or nullptr outside the table.
  const TelemetryRecord* Record(int record) const;
  TelemetryRecord* Record(int record);

  std::vector<TelemetryRecord> records_;
  std::int16_t frameCount_ = 0;
};

// Everything the decoder and the window share for the whole run.
struct Telemetry {
  RecordTable records;
  // The channel last chosen with the channel buttons.
  std::int32_t selectedChannel = 0;
};

}  // namespace kirav
