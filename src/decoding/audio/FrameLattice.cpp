#include "decoding/audio/FrameLattice.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "decoding/BeaconFormat.h"
#include "decoding/audio/FrameGaps.h"
#include "decoding/audio/MorseCode.h"

namespace kirav::audio {
namespace {

// Nats a path pays for each quarter unit a character slips from the keyer's timing.
constexpr double kJitterPenalty = 1.0;
// Paths kept per character of the lattice; the time to decide a frame grows with it.
constexpr std::size_t kBeamWidth = 160;
// Gaps longer than a letter gap by this much or more show as a blank in the frame's line.
constexpr double kBlankOverLetterGap = 2;
// What follows the frame counts from a word space (seven units, 28 quarters) after its end.
constexpr int kTailQuarters = 28;

}  // namespace

CharacterKeying KeyingOf(char c, const KeyerTiming& timing) {
  CharacterKeying k;
  k.character = c;
  const std::string_view text(&k.character, 1);
  for (const KeyedSpan& e : KeyedSpans(text, 3, timing))
    k.elements.push_back({static_cast<int>(std::lround(4 * e.start)), e.dash});
  k.quarters = static_cast<int>(std::lround(4 * KeyedLength(text, 3, timing)));
  return k;
}

FrameLattice::FrameLattice() { SetTiming({}); }

void FrameLattice::SetTiming(const KeyerTiming& timing) {
  timing_ = timing;
  for (int i = 0; i < 128; ++i)
    keyings_[static_cast<std::size_t>(i)] = KeyingOf(static_cast<char>(i), timing);
}

void FrameLattice::SetGaps(double letterGapDots) {
  fieldGapQuarters_ = FieldGapQuarters(letterGapDots);
  letterGapQuarters_ = fieldGapQuarters_.front();
}

bool FrameLattice::KeepToPathsWordGap(const FrameDecode& d, int headerQuarters) {
  std::vector<int> gaps;
  int previous = headerQuarters;
  for (const LatticeNode* n : BestPath(d)) {
    gaps.push_back(n->q - Keying(n->character).quarters - n->jitter - previous);
    previous = n->q;
  }
  std::vector<int> kept = KeepMostCommonWordGap(gaps, letterGapQuarters_);
  if (kept == fieldGapQuarters_) return false;
  fieldGapQuarters_ = std::move(kept);
  return true;
}

std::vector<const LatticeNode*> FrameLattice::BestPath(const FrameDecode& d) {
  std::vector<const LatticeNode*> path(d.allowed.size());
  int at = d.bestEnd;
  for (std::size_t i = path.size(); i-- > 0;) {
    path[i] = &d.levels[i + 1][static_cast<std::size_t>(at)];
    at = path[i]->prev;
  }
  return path;
}

double FrameLattice::CharScore(const CharacterKeying& k, int start, const FrameSlots& slots) const {
  const std::vector<double>& dot = slots.Dot();
  const std::vector<double>& dash = slots.Dash();
  double s = 0;
  for (const Element& e : k.elements) {
    const int q = start + e.offset;
    if (q < 0 || q >= static_cast<int>(dot.size())) continue;
    s += e.dash ? dash[static_cast<std::size_t>(q)] : dot[static_cast<std::size_t>(q)];
  }
  return s;
}

template <typename Visit>
void FrameLattice::Expand(const LatticeNode& node, const std::string& allowed, bool fieldStart,
                          const FrameSlots& slots, Visit visit) const {
  static constexpr std::array<int, 5> kJitters = {0, -1, 1, -2, 2};
  const int blank = letterGapQuarters_ + static_cast<int>(4 * kBlankOverLetterGap);
  const std::size_t jitters = timing_.jitter > kWideJitter ? 5 : 3;
  for (std::size_t g = 0; g < (fieldStart ? fieldGapQuarters_.size() : 1); ++g) {
    const int gap = fieldGapQuarters_[g];
    for (std::size_t j = 0; j < jitters; ++j) {
      const int jitter = kJitters[j];
      const int start = node.q + gap + jitter;
      for (char c : allowed) {
        const CharacterKeying& k = Keying(c);
        const double w = CharScore(k, start, slots) - kJitterPenalty * std::abs(jitter);
        visit(start + k.quarters, w, c, gap >= blank, jitter);
      }
    }
  }
}

FrameDecode FrameLattice::DecodeMode(char mode, const FrameSlots& slots, int headerQuarters,
                                     bool phaseKnown, std::size_t depth) const {
  FrameDecode d;
  d.mode = mode;
  const ModeLayout& layout = *LayoutOfModeDigits('0', mode);
  for (int place = kHeaderLength; place < layout.length; ++place) {
    d.allowed.emplace_back(AllowedAt(layout, place));
    d.groupStart.push_back(BlankMayStandBefore(layout, place));
  }
  if (depth > 0) {
    d.allowed.resize(depth);
    d.groupStart.resize(depth);
  }
  d.levels.resize(d.allowed.size() + 1);
  d.levels[0].push_back({headerQuarters, 0.0, -1, 0, false, 0});
  std::vector<int> at;  // per quarter of the next level: its node, or -1
  for (std::size_t i = 0; i < d.allowed.size(); ++i) {
    std::vector<LatticeNode> next;
    const std::vector<LatticeNode>& level = d.levels[i];
    const int base = level.front().q;
    // The furthest a character ends from where the one before it ended: the longest gap, the
    // widest slip and the longest character.
    const int longestStep = fieldGapQuarters_.back() + 2 + Keying('0').quarters;
    at.assign(static_cast<std::size_t>(level.back().q - base + longestStep + 1), -1);
    for (std::size_t p = 0; p < level.size(); ++p) {
      Expand(level[p], d.allowed[i], d.groupStart[i], slots,
             [&](int end, double w, char c, bool word, int jitter) {
               const LatticeNode node{end,   level[p].score + w, static_cast<int>(p), c, word,
                                      jitter};
               int& slot = at[static_cast<std::size_t>(end - base)];
               if (slot < 0) {
                 slot = static_cast<int>(next.size());
                 next.push_back(node);
               } else if (node.score > next[static_cast<std::size_t>(slot)].score) {
                 next[static_cast<std::size_t>(slot)] = node;
               }
             });
    }
    if (next.size() <= kBeamWidth) {
      std::sort(next.begin(), next.end(),
                [](const LatticeNode& a, const LatticeNode& b) { return a.q < b.q; });
    } else {
      // Paths further on have taken in more keying: a path behind is credited with the
      // most it could still gain up to there, so that short characters are not pushed out.
      auto key = [&](const LatticeNode& n) {
        return n.score - (phaseKnown ? slots.Reach(n.q) : slots.Potential(n.q));
      };
      std::nth_element(next.begin(), next.begin() + kBeamWidth, next.end(),
                       [&](const LatticeNode& a, const LatticeNode& b) { return key(a) > key(b); });
      next.resize(kBeamWidth);
      std::sort(next.begin(), next.end(),
                [](const LatticeNode& a, const LatticeNode& b) { return a.q < b.q; });
    }
    d.levels[i + 1] = std::move(next);
  }
  // What follows the frame after a word space (chatter, the next frame) counts as
  // keyed wherever it looks keyed, the same for every ending: else an ending that reaches
  // into the chatter would gain by it.
  const std::vector<LatticeNode>& last = d.levels.back();
  int horizon = 0;
  for (const LatticeNode& n : last) horizon = std::max(horizon, n.q + kTailQuarters);
  d.tail.assign(last.size(), 0.0);
  for (std::size_t p = 0; p < last.size(); ++p) {
    d.tail[p] = slots.Potential(horizon) - slots.Potential(last[p].q + kTailQuarters);
    if (last[p].score + d.tail[p] > d.score) {
      d.score = last[p].score + d.tail[p];
      d.bestEnd = static_cast<int>(p);
    }
  }
  return d;
}

std::vector<double> FrameLattice::Margins(const FrameDecode& d, const FrameSlots& slots) const {
  const std::size_t levels = d.allowed.size();
  std::vector<std::vector<double>> backward(levels + 1);
  backward[levels] = d.tail;
  std::vector<std::array<double, 128>> best(levels);
  for (auto& b : best) b.fill(-std::numeric_limits<double>::infinity());
  for (std::size_t i = levels; i-- > 0;) {
    const std::vector<LatticeNode>& next = d.levels[i + 1];
    backward[i].assign(d.levels[i].size(), -std::numeric_limits<double>::infinity());
    for (std::size_t p = 0; p < d.levels[i].size(); ++p) {
      const LatticeNode& node = d.levels[i][p];
      Expand(node, d.allowed[i], d.groupStart[i], slots, [&](int end, double w, char c, bool, int) {
        auto it = std::lower_bound(next.begin(), next.end(), end,
                                   [](const LatticeNode& n, int q) { return n.q < q; });
        if (it == next.end() || it->q != end) return;
        const double through = w + backward[i + 1][static_cast<std::size_t>(it - next.begin())];
        backward[i][p] = std::max(backward[i][p], through);
        auto& slot = best[i][static_cast<std::size_t>(c) & 127];
        slot = std::max(slot, node.score + through);
      });
    }
  }
  const std::vector<const LatticeNode*> path = BestPath(d);
  std::vector<double> margins(levels, std::numeric_limits<double>::infinity());
  for (std::size_t i = 0; i < levels; ++i)
    for (char c : d.allowed[i])
      if (c != path[i]->character)
        margins[i] = std::min(margins[i], d.score - best[i][static_cast<std::size_t>(c) & 127]);
  return margins;
}

}  // namespace kirav::audio
