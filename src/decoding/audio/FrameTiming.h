#pragma once
// The keyer's timing measured where a frame is decided: first on its header once the header
// search has found it (the dash and weight, and so the place and speed to a finer step), then
// again on a first decision of the whole frame, whose elements and the silences inside its
// characters are far more than the header has. Both read the keying envelope's edges from the
// baseband; the frame's characters are then placed and weighed by what they measure.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoding/audio/HeaderSearch.h"
#include "decoding/audio/KeyerTiming.h"
#include "decoding/audio/TickHistory.h"

namespace kirav::audio {

// Where a frame stands and how it was keyed.
struct FrameTiming {
  std::int64_t start = 0;  // the header's start, ticks
  double unit = 0;         // ticks per dot
  KeyerTiming timing;
  HeaderTemplate
      header;  // the header as keyed: its end is where the first character is placed from
};

// The keyer's timing from a header the search found at `found` (its start, dot's length and
// template). A keyer of the book's timing, or a header whose edges were not heard well enough to
// tell (weak keying, a fade), stays at the search's place and speed. `envelopeMiddle` is the
// envelope's level halfway up the header's keying (in amplitude), `heard` the header's elements
// as heard (ticks): the measure on the frame's path goes by both.
struct HeaderTiming {
  FrameTiming frame;
  double envelopeMiddle = 0;
  std::vector<HeardElement> heard;
};
HeaderTiming MeasureHeaderTiming(const TickHistory& history, const FrameTiming& found);

// One element a decision of the frame keyed: its start in dots from the header's start, and
// whether it opens its character (the silence before it is no element's).
struct PathElement {
  double at = 0;
  bool dash = false;
  bool opensCharacter = false;
};

// The keyer's timing again from the elements a first decision of the frame keyed (`path`,
// ending `endUnits` dots from the header's start), the header placed again by its elements as
// heard. Only for a keyer whose header already showed a timing of its own: on weak keying the
// edges found stray, and the book's timing is the better guess. Nothing unless the timing moved
// enough to decide the frame again, within what the header allows.
std::optional<FrameTiming> MeasureTimingOnPath(const TickHistory& history, const FrameTiming& frame,
                                               const HeaderTiming& header,
                                               std::span<const PathElement> path, double endUnits);

// The header's end where its last element was heard to end (`heard`), rather than where a fit of
// the whole header puts it, which a keyer's jitter (adding up over the header's elements) may
// leave a good part of a unit away.
void EndHeaderWhereHeard(FrameTiming& frame, std::span<const HeardElement> heard);

}  // namespace kirav::audio
