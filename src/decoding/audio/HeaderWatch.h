#pragma once
// Whether a channel's keying may hold the beacon's header, for far less work than a beacon
// decoder: the keying's speed and level measured now and then, the header's templates laid on
// the envelope over a coarser grid of starts and dot lengths than the decoder's search with a
// lower bar, and each place over it looked at again as finely as the decoder refines a match,
// with the decoder's bar. A place the decoder would take as the header passes here too; keying
// of another kind (a station calling, a carrier) seldom does. The passband decoder opens a
// beacon decoder on a channel only once its watch has seen a header.
#include <complex>
#include <cstdint>
#include <vector>

#include "decoding/audio/HeaderSearch.h"
#include "decoding/audio/TickHistory.h"

namespace kirav::audio {

class HeaderWatch {
 public:
  // `tickRate`: samples a second of the channel, each one a tick of the envelope.
  explicit HeaderWatch(double tickRate);

  // The channel's next samples.
  void Add(const std::vector<std::complex<float>>& samples);
  // Searches the keying heard since the last search, once a second of it is in; true when a
  // place there may be the header. `final`: nothing more comes; what is left is searched, and
  // a header wholly heard counts.
  bool Heard(bool final = false);

  // No search now (the channel is a carrier): only what no later search needs is let go.
  void Pass();

  // Ticks heard so far.
  std::int64_t Ticks() const { return history_.Available(); }

 private:
  void Estimate();
  // Whether a header reaching the decoder's bar lies near a place of the coarse grid.
  bool Refined(std::int64_t start, double unit, double letterGap) const;

  double tickRate_;
  TickHistory history_;
  std::vector<double> units_;  // the last few dot lengths measured, ticks
  // The coarse grid's templates, laid at each dot length searched (made anew when a measure
  // changes the dot lengths).
  std::vector<LaidHeader> laid_;
  double noise_ = 0, level_ = 0;
  bool levelKnown_ = false;
  std::int64_t nextEstimate_ = 0;
  std::int64_t scanPos_ = 0;
};

}  // namespace kirav::audio
