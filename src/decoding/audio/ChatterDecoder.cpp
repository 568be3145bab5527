#include "decoding/audio/ChatterDecoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "decoding/BeaconFormat.h"
#include "decoding/audio/MorseCode.h"

namespace kirav::audio {
namespace {

// The envelope: the coherent sum over a dot's kSumParts-th part (a third), of kLeastSum ticks
// at the least.
constexpr double kSumParts = 3;
constexpr double kLeastSum = 3;
// Keyed when the sum's amplitude per tick is over half the keyed level, and over
// kNoiseMargin times the noise's amplitude in such a sum.
constexpr double kLevelShare = 0.5;
constexpr double kNoiseMargin = 3;
// A change of state counts once it has lasted a dot's kSettleParts-th part (a third): noise
// flickers less.
constexpr double kSettleParts = 3;
// Keyed runs under two dots are a dot, under 5.5 a dash (three by the book, more from a
// heavy hand); longer ones are no element, and the character they are in is left out.
constexpr double kLongestDot = 2;
constexpr double kLongestDash = 5.5;
// Silences of two dots or more end a character (three by the book), of five or more a word
// (seven), of twelve or more the line.
constexpr double kCharacterGap = 2;
constexpr double kWordGap = 5;
constexpr double kLineGap = 12;
// A line whose first two characters are the header's first two opens like a frame (the
// satellite's call sign does).
constexpr std::size_t kFrameLikeOpening = 2;

bool OpensLikeAFrame(std::string_view text) {
  std::string squeezed;
  for (char c : text)
    if (c != ' ') squeezed += c;
  return squeezed.size() >= kFrameLikeOpening &&
         IsHeaderPrefix(std::string_view(squeezed).substr(0, kFrameLikeOpening));
}

}  // namespace

std::size_t HeaderStartInChatter(std::string_view text) {
  for (std::size_t start = 0; start < text.size(); ++start) {
    if (text[start] == ' ') continue;
    std::string chars;
    for (std::size_t i = start; i < text.size(); ++i) {
      if (text[i] == ' ') continue;
      chars += text[i];
      if (!IsHeaderPrefix(chars)) break;
      if (chars.size() == static_cast<std::size_t>(kHeaderLength)) return start;
    }
  }
  return text.size();
}

std::vector<DecodedLine> ChatterDecoder::Read(const TickHistory& history, std::int64_t to,
                                              const ChatterKeying& keying) {
  std::vector<DecodedLine> lines;
  const double unit = keying.unit;
  const double w = std::max(kLeastSum, std::round(unit / kSumParts));
  const double threshold =
      std::max(keying.level * kLevelShare, kNoiseMargin * std::sqrt(keying.noise / w));
  const auto settle = static_cast<std::int64_t>(unit / kSettleParts);
  for (std::int64_t n = std::max(pos_, history.Base() + static_cast<std::int64_t>(w)); n < to;
       ++n) {
    const bool raw = std::abs(history.Sum(n - static_cast<std::int64_t>(w), n)) / w > threshold;
    if (raw == on_) {
      pending_ = -1;
    } else if (pending_ < 0) {
      pending_ = n;
    }
    const bool on = pending_ >= 0 && n - pending_ >= settle ? raw : on_;
    const std::int64_t at = on != on_ ? pending_ : n;
    const double run = static_cast<double>(at - runStart_);
    if (on != on_) {
      n = at;
      pending_ = -1;
      if (on_) {
        pattern_ += run < kLongestDot * unit ? '.' : (run < kLongestDash * unit ? '-' : '#');
      } else {
        EndGap(run, unit, lines);
      }
      on_ = on;
      runStart_ = n;
    } else if (!on && run > kLineGap * unit && (!pattern_.empty() || !line_.empty())) {
      EndGap(run, unit, lines);
    }
  }
  pos_ = std::max(pos_, to);
  return lines;
}

void ChatterDecoder::Skip(std::int64_t to) {
  pos_ = std::max(pos_, to);
  runStart_ = pos_;
}

void ChatterDecoder::Restart(std::int64_t at) {
  pos_ = at;
  on_ = false;
  pending_ = -1;
  runStart_ = pos_;
}

void ChatterDecoder::EndGap(double run, double unit, std::vector<DecodedLine>& lines) {
  if (run < kCharacterGap * unit) return;
  if (!pattern_.empty()) {
    if (line_.empty()) lineStart_ = static_cast<double>(runStart_) / tickRate_;
    if (char c = CharacterOfPattern(pattern_); c != 0) line_ += c;
    pattern_.clear();
  }
  if (run >= kLineGap * unit) {
    if (std::optional<DecodedLine> line = Flush()) lines.push_back(std::move(*line));
  } else if (run >= kWordGap * unit && !line_.empty() && line_.back() != ' ') {
    line_ += ' ';
  }
}

std::optional<DecodedLine> ChatterDecoder::Flush() {
  if (!pattern_.empty()) {
    if (char c = CharacterOfPattern(pattern_); c != 0) line_ += c;
    pattern_.clear();
  }
  while (!line_.empty() && line_.back() == ' ') line_.pop_back();
  if (line_.empty()) return std::nullopt;
  DecodedLine line;
  line.text = std::move(line_);
  line.seconds = lineStart_;
  line_.clear();
  // Keying read as chatter from the whole header on is a frame the frame decoder could not
  // read (or a header alone): read letter by letter it would pass for one, so it is left out.
  line.text.resize(HeaderStartInChatter(line.text));
  while (!line.text.empty() && line.text.back() == ' ') line.text.pop_back();
  if (line.text.empty()) return std::nullopt;
  // Chatter that happens to open like a frame must not pass for a sure one.
  if (OpensLikeAFrame(line.text)) line.doubt = std::string(line.text.size(), '?');
  return line;
}

}  // namespace kirav::audio
