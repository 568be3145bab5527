#pragma once
// A frame's characters after its header, decided on a lattice of quarter units: for a mode,
// each character allowed at each place of the frame, after a letter gap or (where a field
// starts) a word space, with a slip of the keyer's timing, scored by the frame's soft values.
// A beam keeps the best paths per character; a pass backwards gives each character's margin
// over the others allowed at its place.
#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "decoding/audio/FrameSlots.h"
#include "decoding/audio/KeyerTiming.h"

namespace kirav::audio {

// A keyer whose jitter is more than this (dots, deviation of each element and silence) may
// slip a character by half a unit from where the one before it ends, else by a quarter: over
// the longest character's nine runs that adds up to a quarter unit and more.
inline constexpr double kWideJitter = 0.08;

// One keyed element of a character: its start in quarter units from the character's start.
struct Element {
  int offset;
  bool dash;
};

// A character as the keyer keys it: its elements and its length to the end of the last one
// (weight not counted), in quarter units, each to the nearest quarter.
struct CharacterKeying {
  char character = 0;
  int quarters = 0;
  std::vector<Element> elements;
};

CharacterKeying KeyingOf(char c, const KeyerTiming& timing);

struct LatticeNode {
  int q;         // quarter units after the header's start where the last character ends
  double score;  // forward score
  int prev;      // node of the previous level
  char character;
  bool wordGap;  // a word space before the character
  int jitter;
};

struct FrameDecode {
  char mode = 0;
  double score = -std::numeric_limits<double>::infinity();
  double modeScore = -std::numeric_limits<double>::infinity();
  std::vector<std::vector<LatticeNode>> levels;
  std::vector<std::string> allowed;
  std::vector<bool> groupStart;
  std::vector<double> tail;  // per ending: the credit for what follows the frame
  int bestEnd = -1;
};

class FrameLattice {
 public:
  FrameLattice();

  // The keyer's timing for the frame: its characters' elements placed by it.
  void SetTiming(const KeyerTiming& timing);
  const CharacterKeying& Keying(char c) const {
    return keyings_[static_cast<std::size_t>(c) & 127];
  }

  // The gaps a character may follow, in quarter units: the header's letter gap (in dots), and
  // where a field starts, every whole number of units up to the longest word space.
  void SetGaps(double letterGapDots);
  // A keyer keys every word space of a frame alike: once a first decision has found the
  // frame's, only it (and the letter gap) may stand where a field starts. Tells whether that
  // narrowed the gaps.
  bool KeepToPathsWordGap(const FrameDecode& d, int headerQuarters);

  // The lattice of one mode's frame from the frame's first character (`headerQuarters` after
  // the header's start), up to `depth` characters after the header (all when 0). Paths that
  // have come different distances are ranked by the most they could still gain: the slots'
  // reach when `phaseKnown`, else their potential.
  FrameDecode DecodeMode(char mode, const FrameSlots& slots, int headerQuarters, bool phaseKnown,
                         std::size_t depth = 0) const;

  // Per character of the best path: how much better the chosen one did than any other allowed
  // at its place (infinite where none is).
  std::vector<double> Margins(const FrameDecode& d, const FrameSlots& slots) const;

  // The best path's node of each character.
  static std::vector<const LatticeNode*> BestPath(const FrameDecode& d);

 private:
  double CharScore(const CharacterKeying& k, int start, const FrameSlots& slots) const;
  template <typename Visit>
  void Expand(const LatticeNode& node, const std::string& allowed, bool fieldStart,
              const FrameSlots& slots, Visit visit) const;

  KeyerTiming timing_;
  std::array<CharacterKeying, 128> keyings_;
  std::vector<int> fieldGapQuarters_;
  int letterGapQuarters_ = 12;
};

}  // namespace kirav::audio
