#pragma once
// Finds the narrow signals of a passband in its short-time spectrum and follows each in
// frequency: a peak that stands well above the noise around it starts a candidate; a
// candidate heard long enough is confirmed; it follows its signal's drift (up to the fastest
// the passband allows), is kept through the key-up gaps of its keying, moves to a new peak
// close by when its signal stops and one starts there (a receiver retuned), and is forgotten
// after a long silence.
#include <cstdint>
#include <deque>
#include <vector>

namespace kirav::audio {

// In audio: signals are looked for where a receiver puts CW and the beacon decoder looks for
// its tone, with room for the tracker to follow one to the edge; they drift a few Hz/s at most
// (a receiver's Doppler correction falling behind: 5 Hz/s, with a margin). The passband
// decoder and the list of signals heard live look alike.
inline constexpr double kAudioLowestHz = 250;
inline constexpr double kAudioHighestHz = 3050;
inline constexpr double kAudioDriftHzPerSecond = 8;
// The highest frequency looked at in audio at a sample rate: the band's edge, or short of
// where the sound card's anti-alias filter rolls off.
inline double AudioHighestHz(double sampleRate) {
  return kAudioHighestHz < 0.45 * sampleRate ? kAudioHighestHz : 0.45 * sampleRate;
}

struct TrackerSettings {
  double binHz = 8;
  double hopSeconds = 0.032;
  int bins = 1024;        // spectrum bins, bin k at (k - bins / 2) * binHz
  double lowestHz = 300;  // where candidates may be
  double highestHz = 3000;
  double fastestDriftHzPerSecond = 5;
  double historySeconds = 4;  // how far back HzAt answers (in audio 20 s at least)
  // Drift that bends within seconds and no steps: Doppler in an IQ recording made at a fixed
  // frequency (a signal found again after it was lost is the same one, moved on).
  bool curvedDrift = false;
  // The bins come from I and Q: a signal's image may stand at minus its frequency.
  bool mirrored = false;
};

struct Candidate {
  int id = 0;
  double hz = 0;
  double driftHzPerSecond = 0;
  double firstHeard = 0;  // seconds
  double lastHeard = 0;   // seconds, the last hop it stood above the noise
  // The last hop its own signal was heard (not a peak far under its strength: noise in a
  // gap, or what a strong signal close by leaks there).
  double lastTrusted = 0;
  double heardSeconds = 0;  // time above the noise in all
  double level = 0;         // its last power over the noise floor when heard
  // Its recent strongest power over the floor, falling slowly while it is not reached again:
  // a peak far under it is noise in a key-up gap or a pause, not the signal.
  double strength = 0;
  double strengthAt = 0;  // seconds, when `strength` was last set
  bool coasting = false;  // silent, on the drift it had when last heard
  bool confirmed = false;
  bool overBefore = false;  // over the floor in the hop before
  // What was measured, per hop heard: when, where, and how much it counts (its power over
  // the noise floor: a peak of the signal counts far more than a peak of noise in a pause).
  struct Measured {
    double seconds = 0, hz = 0, weight = 1;
  };
  std::deque<Measured> history;
  std::vector<double> steps;  // when it stepped to another frequency
};

class CandidateTracker {
 public:
  explicit CandidateTracker(const TrackerSettings& settings);

  // One spectrum (power per bin) whose window is centred at `seconds`.
  void Update(double seconds, const std::vector<float>& power);

  const std::vector<Candidate>& Candidates() const { return candidates_; }
  const Candidate* Find(int id) const;
  // The candidate's frequency at a time within its history: the first known before it, the
  // last after it, in between interpolated.
  double HzAt(int id, double seconds) const;
  // Its frequency at a time from a line (or parabola) fitted to its frequencies within `halfWindow`
  // seconds but not across a step: a keyed signal's frequency steady enough to mix it down by
  // (a drift or Doppler stays centred, a step stays sharp).
  double SmoothHzAt(int id, double seconds, double halfWindow) const;
  // The noise floor's power per bin at a frequency (0 before the first spectrum).
  double FloorAt(double hz) const;
  // The noise alone there (the floor before what strong signals leak into it is counted).
  double NoiseAt(double hz) const;

 private:
  TrackerSettings s_;
  std::vector<double> fast_, slow_, floor_, noise_;
  std::vector<float> previous_;
  std::vector<float> averaged_;  // this hop's and the last one's mean (Update)
  std::vector<char> claimed_;
  std::vector<Candidate> candidates_;
  std::vector<double> weights_;  // per candidate, its history's weights summed (Update)
  int nextId_ = 1;
  int frames_ = 0;
  int lowBin_ = 0, highBin_ = 0;

  int BinOf(double hz) const;
  double HzOf(double bin) const;
  void UpdateFloor();
  // What the signals in `power` leak into bin k at most (their sidelobes, keying clicks and
  // IQ image): `strongest` is its largest bin, `nearby` its largest within the near span.
  double Leaked(const std::vector<double>& power, double strongest, double nearby, int k) const;
  int NearSpanBins() const;
  // The fit SmoothHzAt reads, over the candidate's history from `from` to `to`, at `seconds`:
  // false when too few peaks were measured there. `slope`, when asked for, is its drift (0
  // where the peaks are those of a steady tone).
  bool Fitted(const Candidate& c, double seconds, double from, double to, double& hz,
              double* slope) const;
  double Refined(const std::vector<float>& power, int k) const;
  bool Follow(Candidate& c, double seconds, const std::vector<float>& power);
  void Detect(double seconds);
};

}  // namespace kirav::audio
