#include "decoding/IncrementalDecoder.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "decoding/DoubtfulValues.h"

namespace kirav {
namespace {

constexpr auto kLimit = static_cast<std::size_t>(RecordTable::kMaxFrameCount);

std::vector<std::string> SplitAtLineFeeds(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, lf - start));
    start = lf + 1;
  }
}

}  // namespace

IncrementalDecoder::IncrementalDecoder() { lines_.emplace_back(); }

void IncrementalDecoder::Reset(std::string_view text) {
  lines_.assign(1, Line{});
  records_.Reset();
  timeMarks_.clear();
  frames_ = 0;
  bytes_ = 1;
  ++recordsRevision_;
  Edit(0, 0, text);
}

std::string_view IncrementalDecoder::Content(std::size_t line) const {
  std::string_view text = lines_[line].text;
  if (line + 1 < lines_.size() && !text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

void IncrementalDecoder::Edit(std::size_t position, std::size_t removed,
                              std::string_view inserted) {
  const std::size_t size = Size();
  position = std::min(position, size);
  removed = std::min(removed, size - position);
  // The line and column of a byte offset; from the end when it lies in the text's second
  // half, where a growing log is written.
  auto locate = [this, size](std::size_t at) -> std::pair<std::size_t, std::size_t> {
    if (at > size / 2) {
      std::size_t i = lines_.size() - 1;
      std::size_t start = size - lines_[i].text.size();
      while (at < start) {
        --i;
        start -= lines_[i].text.size() + 1;
      }
      return {i, at - start};
    }
    std::size_t start = 0;
    std::size_t i = 0;
    while (at > start + lines_[i].text.size()) {
      start += lines_[i].text.size() + 1;
      ++i;
    }
    return {i, at - start};
  };
  const auto [first, column] = locate(position);
  const auto [last, lastColumn] = locate(position + removed);
  std::string joined = lines_[first].text.substr(0, column);
  joined += inserted;
  joined.append(lines_[last].text, lastColumn);
  ReplaceLinesSplit(first, last - first + 1, SplitAtLineFeeds(joined));
}

void IncrementalDecoder::ReplaceLines(std::size_t first, std::size_t count,
                                      std::span<const std::string> lines) {
  std::vector<std::string> split;
  split.reserve(lines.size());
  for (const std::string& line : lines) {
    if (line.find('\n') == std::string::npos) {
      split.push_back(line);
    } else {
      for (std::string& part : SplitAtLineFeeds(line)) split.push_back(std::move(part));
    }
  }
  ReplaceLinesSplit(first, count, std::move(split));
}

void IncrementalDecoder::ReplaceLinesSplit(std::size_t first, std::size_t count,
                                           std::vector<std::string> newLines) {
  first = std::min(first, lines_.size());
  count = std::min(count, lines_.size() - first);
  // The frame above the edit reads its doubt mask from the edit's first line.
  const std::size_t from = first > 0 ? first - 1 : 0;
  // Counted from the nearer end of the text: a keystroke at the end of a long text counts a
  // few lines.
  std::size_t framesBefore = 0;
  if (from <= lines_.size() / 2) {
    for (std::size_t i = 0; i < from; ++i) framesBefore += lines_[i].frame;
  } else {
    std::size_t framesFrom = 0;
    for (std::size_t i = from; i < lines_.size(); ++i) framesFrom += lines_[i].frame;
    framesBefore = frames_ - framesFrom;
  }
  std::size_t oldFrames = 0;
  for (std::size_t i = from; i < first + count; ++i) oldFrames += lines_[i].frame;
  for (std::size_t i = first; i < first + count; ++i) bytes_ -= lines_[i].text.size() + 1;

  std::size_t added = newLines.size();
  const auto at = lines_.begin() + static_cast<std::ptrdiff_t>(first);
  const std::size_t common = std::min(count, added);
  for (std::size_t k = 0; k < common; ++k)
    lines_[first + k] = Line{std::move(newLines[k]), false, std::nullopt};
  if (count > common) {
    lines_.erase(at + static_cast<std::ptrdiff_t>(common), at + static_cast<std::ptrdiff_t>(count));
  } else if (added > common) {
    std::vector<Line> more;
    more.reserve(added - common);
    for (std::size_t k = common; k < added; ++k)
      more.push_back(Line{std::move(newLines[k]), false, std::nullopt});
    lines_.insert(at + static_cast<std::ptrdiff_t>(common), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
  }
  if (lines_.empty()) {
    lines_.emplace_back();
    added = 1;
  }
  for (std::size_t i = first; i < first + added; ++i) bytes_ += lines_[i].text.size() + 1;
  const std::size_t end = std::min(lines_.size(), std::max(first + added, from + 1));

  // Decode the changed lines again; frames past the table's limit are only counted.
  std::vector<TelemetryRecord> fresh;
  std::size_t newFrames = 0;
  for (std::size_t i = from; i < end; ++i) {
    const bool kept = framesBefore + newFrames < kLimit;
    TelemetryRecord record;
    const std::string_view next = i + 1 < lines_.size() ? Content(i + 1) : std::string_view();
    const LineReading decoded = DecodeLine(Content(i), next, kept ? &record : nullptr);
    lines_[i].frame = decoded.frame;
    lines_[i].layout = decoded.layout;
    if (!decoded.frame) continue;
    if (kept) fresh.push_back(std::move(record));
    ++newFrames;
  }
  const std::size_t total = frames_ - oldFrames + newFrames;
  auto marksOf = [](const std::vector<TelemetryRecord>& records) {
    std::vector<TimeMark> marks;
    marks.reserve(records.size());
    for (const TelemetryRecord& r : records) marks.push_back(TimeMark{r.received, false});
    return marks;
  };
  const bool allKept = frames_ <= kLimit && total <= kLimit;
  frames_ = total;
  lastDecodedFrom_ = from;
  if (allKept && oldFrames == fresh.size()) {
    bool same = true;
    for (std::size_t k = 0; k < fresh.size() && same; ++k) {
      const std::size_t r = framesBefore + k;
      same = SameAsDecoded(fresh[k], records_.records_[r], timeMarks_[r]);
    }
    // The lines decoded again give the records they gave: nothing changes.
    if (same) return;
  }
  ++recordsRevision_;
  std::size_t judgeFrom = 0;
  std::size_t judgeTo = 0;
  if (allKept) {
    // Every frame is kept before and after: the records after the edit only move.
    judgeFrom = framesBefore;
    std::vector<TimeMark> marks = marksOf(fresh);
    const auto markAt = timeMarks_.begin() + static_cast<std::ptrdiff_t>(framesBefore);
    timeMarks_.erase(markAt, markAt + static_cast<std::ptrdiff_t>(oldFrames));
    timeMarks_.insert(timeMarks_.begin() + static_cast<std::ptrdiff_t>(framesBefore),
                      std::make_move_iterator(marks.begin()), std::make_move_iterator(marks.end()));
    judgeTo = framesBefore + fresh.size();
    records_.ReplaceFrames(static_cast<int>(framesBefore), static_cast<int>(oldFrames),
                           std::move(fresh));
  } else {
    // Which frames the table keeps changes: everything after the edit is decoded again.
    const std::size_t keptBefore = std::min(framesBefore, kLimit);
    std::size_t kept = keptBefore + fresh.size();
    for (std::size_t i = end; i < lines_.size() && kept < kLimit; ++i) {
      if (!lines_[i].frame) continue;
      TelemetryRecord record;
      const std::string_view next = i + 1 < lines_.size() ? Content(i + 1) : std::string_view();
      DecodeLine(Content(i), next, &record);
      fresh.push_back(std::move(record));
      ++kept;
    }
    std::vector<TimeMark> marks = marksOf(fresh);
    timeMarks_.resize(keptBefore);
    timeMarks_.insert(timeMarks_.end(), std::make_move_iterator(marks.begin()),
                      std::make_move_iterator(marks.end()));
    judgeFrom = keptBefore;
    judgeTo = timeMarks_.size();
    records_.ReplaceFrames(static_cast<int>(keptBefore),
                           records_.FrameCount() - static_cast<int>(keptBefore), std::move(fresh));
  }
  JudgeTimes(judgeFrom, judgeTo);
}

// A time's mark depends on the nearest trusted time on each side of it, the first's on the
// two after it and the last's on the two before it. Four trusted times on each side of the
// replaced records hold every mark that can have changed and the times it depends on; a mark
// at the edge of that stretch is judged only where the stretch reaches the end of the table.
void IncrementalDecoder::JudgeTimes(std::size_t first, std::size_t end) {
  constexpr int kReach = 4;
  const auto count = static_cast<std::size_t>(records_.FrameCount());
  end = std::min(end, count);
  first = std::min(first, end);
  // A record marked by this rule had a trusted time before it was marked.
  auto trusted = [this](std::size_t r) {
    return timeMarks_[r].outOfStep || HasTrustedTime(records_.records_[r]);
  };
  int found = 0;
  while (first > 0 && found < kReach) found += trusted(--first);
  const bool fromStart = found < kReach;
  found = 0;
  while (end < count && found < kReach) found += trusted(end++);
  const bool toEnd = found < kReach;

  times_.clear();
  trusted_.clear();
  for (std::size_t r = first; r < end; ++r) {
    if (!trusted(r)) continue;
    trusted_.push_back(r);
    times_.push_back(records_.records_[r].values[0]);
  }
  FindTimesOutOfStep(times_, outOfStep_);
  for (std::size_t k = 0; k < trusted_.size(); ++k) {
    if ((k == 0 && !fromStart) || (k + 1 == trusted_.size() && !toEnd)) continue;
    TimeMark& mark = timeMarks_[trusted_[k]];
    const bool outOfStep = outOfStep_[k] != 0;
    if (outOfStep == mark.outOfStep) continue;
    TelemetryRecord& record = records_.records_[trusted_[k]];
    if (outOfStep) {
      MarkTimeOutOfStep(record);
    } else {
      record.doubtful &= ~1u;
      record.received = mark.received;
    }
    mark.outOfStep = outOfStep;
  }
}

bool IncrementalDecoder::SameAsDecoded(const TelemetryRecord& fresh, const TelemetryRecord& kept,
                                       const TimeMark& mark) {
  // The kept record as it was decoded, before the time rule marked it.
  const std::uint32_t doubtful = mark.outOfStep ? kept.doubtful & ~1u : kept.doubtful;
  const ReceivedFrame* received = mark.outOfStep ? mark.received.get() : kept.received.get();
  if (fresh.mode != kept.mode || fresh.doubtful != doubtful || fresh.values != kept.values)
    return false;
  if (!fresh.received || received == nullptr) return !fresh.received && received == nullptr;
  return fresh.received->line == received->line && fresh.received->fields == received->fields;
}

DecodeResult IncrementalDecoder::Result() const {
  DecodeResult result;
  result.frameCount = records_.FrameCount();
  result.framesNotKept = frames_ - static_cast<std::size_t>(records_.FrameCount());
  for (std::size_t i = lines_.size(); i-- > 0;) {
    if (lines_[i].layout) {
      result.layout = lines_[i].layout;
      break;
    }
  }
  return result;
}

std::string IncrementalDecoder::Text() const {
  std::string text;
  text.reserve(Size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines_[i].text;
  }
  return text;
}

}  // namespace kirav
