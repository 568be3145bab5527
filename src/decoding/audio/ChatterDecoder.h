#pragma once
// The keying between frames (call signs, operators' chatter) read letter by letter: the
// envelope of the baseband cut into keyed and silent runs, the runs into dots and dashes,
// the gaps into characters, words and lines.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decoding/audio/BeaconAudioDecoder.h"
#include "decoding/audio/TickHistory.h"

namespace kirav::audio {

// What the reader goes by: the keying's dot length, its level and the noise floor.
struct ChatterKeying {
  double unit = 0;   // ticks per dot
  double level = 0;  // the keyed tone's amplitude per tick
  double noise = 0;  // the noise's envelope energy per tick
};

// Where the whole header starts in a line of chatter, blanks not counted (as a frame's line
// is read); the line's length when it holds none.
std::size_t HeaderStartInChatter(std::string_view text);

class ChatterDecoder {
 public:
  // Ticks at `tickRate` a second; a line's `seconds` count from tick 0.
  explicit ChatterDecoder(double tickRate) : tickRate_(tickRate) {}

  // Reads the ticks from where it left off up to `to`; the lines it completed.
  std::vector<DecodedLine> Read(const TickHistory& history, std::int64_t to,
                                const ChatterKeying& keying);
  // Passes over the ticks up to `to` unread (no speed or level known yet).
  void Skip(std::int64_t to);
  // Ends the line being read: it, unless nothing of it is left once what would pass for a
  // frame is taken out. A line that opens like a frame has every character unsure.
  std::optional<DecodedLine> Flush();
  // Reads on from tick `at` (after a frame), the keying off there.
  void Restart(std::int64_t at);
  // The tick it reads next.
  std::int64_t Position() const { return pos_; }

 private:
  void EndGap(double run, double unit, std::vector<DecodedLine>& lines);

  double tickRate_;
  std::int64_t pos_ = 0;
  std::int64_t runStart_ = 0;  // where the keyed or silent run now read began
  std::int64_t pending_ = -1;  // where a change of state began that has not settled yet
  bool on_ = false;
  std::string pattern_, line_;
  double lineStart_ = 0;  // seconds
};

}  // namespace kirav::audio
