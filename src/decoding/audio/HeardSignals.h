#pragma once
// The narrow signals of an audio passband as they are heard now: where each stands and whether
// it is keyed or a steady carrier, for an operator to see on the waterfall and pick from.
#include <cstddef>
#include <map>
#include <vector>

#include "decoding/audio/CandidateTracker.h"
#include "decoding/audio/PassbandSpectrum.h"

namespace kirav::audio {

struct HeardSignal {
  double hz = 0;
  bool steady = false;  // a carrier: up nearly all the time, not keyed
};

class HeardSignals {
 public:
  // `sampleRate` of the audio, 8000 Hz and up.
  explicit HeardSignals(double sampleRate);

  void Push(const float* samples, std::size_t count);
  // The signals heard within the last few seconds, lowest first.
  std::vector<HeardSignal> Signals() const;

 private:
  void OnSpectrum(double seconds, const std::vector<float>& power);

  PassbandSpectrum spectrum_;
  CandidateTracker tracker_;
  double now_ = 0;
  // Per candidate: its power over the floor in dB, averaged, and the square of its spread.
  struct Level {
    double meanDb = 0, spreadDb2 = 0;
    int hops = 0;
  };
  std::map<int, Level> levels_;
  std::vector<std::complex<float>> block_;
};

}  // namespace kirav::audio
