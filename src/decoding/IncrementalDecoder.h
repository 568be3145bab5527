#pragma once
// The decoded state of a beacon text kept line by line, so that an edit decodes again only the
// lines it changed (and the frame just above them, whose doubt mask may have changed).
//
// What it holds after any sequence of edits equals what DecodeBeaconText gives for the
// resulting text: the same records with the same values and doubtful marks, the same frame
// count, layout, mode label and frames not kept.
//
// Lines end at LF; a CR just before an LF belongs to the line break, as in
// DecodeBeaconText. A frame's record depends on its own line and on the line under it (a
// doubt mask); the satellite-time rule, which looks at the neighbouring frames, is judged
// again over the trusted times around the records an edit replaced. An edit whose lines decode
// to the records they gave before changes nothing. An edit that adds or removes frames moves
// the records after it; once the text holds more frames than the table keeps, the frames after
// the edit are decoded again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/BeaconDecoder.h"
#include "decoding/RecordTable.h"

namespace kirav {

class IncrementalDecoder {
 public:
  IncrementalDecoder();

  // Decodes a whole text afresh.
  void Reset(std::string_view text);
  // Replaces `removed` bytes at byte offset `position` with `inserted` (a position or length
  // past the end is cut to it).
  void Edit(std::size_t position, std::size_t removed, std::string_view inserted);
  // Replaces `count` lines from line `first` (counted from 0) with `lines`, each without its
  // line break; a line of `lines` holding LFs counts as several.
  void ReplaceLines(std::size_t first, std::size_t count, std::span<const std::string> lines);
  // Adds text at the end.
  void Append(std::string_view text) { Edit(Size(), 0, text); }

  const RecordTable& Records() const { return records_; }
  DecodeResult Result() const;
  // The text, lines joined with LF.
  std::string Text() const;
  std::size_t LineCount() const { return lines_.size(); }
  std::size_t Size() const { return bytes_ - 1; }
  // The line (counted from 0) where the last edit started decoding again.
  std::size_t LastDecodedFrom() const { return lastDecodedFrom_; }
  // Changes whenever an edit may have changed a record or the frame count; an edit that
  // decodes its lines to the records they gave before leaves it as it was.
  std::uint64_t RecordsRevision() const { return recordsRevision_; }

 private:
  struct Line {
    std::string text;  // as it stands, without the LF
    bool frame = false;
    std::optional<LayoutChoice> layout;
  };
  // What a record was before the satellite-time rule marked it.
  struct TimeMark {
    std::shared_ptr<const ReceivedFrame> received;
    bool outOfStep = false;
  };

  // The line as the pass reads it: a CR before its LF is not part of it.
  std::string_view Content(std::size_t line) const;
  void ReplaceLinesSplit(std::size_t first, std::size_t count, std::vector<std::string> lines);
  // Judges the satellite times again around records first to end (counted from 0), the ones
  // an edit replaced.
  void JudgeTimes(std::size_t first, std::size_t end);
  static bool SameAsDecoded(const TelemetryRecord& fresh, const TelemetryRecord& kept,
                            const TimeMark& mark);

  std::vector<Line> lines_;  // never empty: the empty text is one empty line
  RecordTable records_;
  std::vector<TimeMark> timeMarks_;  // one per kept frame
  std::size_t frames_ = 0;           // every frame, kept or not
  std::size_t bytes_ = 1;            // bytes of the text with an LF after every line
  std::size_t lastDecodedFrom_ = 0;
  std::uint64_t recordsRevision_ = 0;
  // Scratch of the time rule, kept between edits.
  std::vector<double> times_;
  std::vector<std::size_t> trusted_;
  std::vector<char> outOfStep_;
};

}  // namespace kirav
