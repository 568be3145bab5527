#include "decoding/audio/CandidateTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kirav::audio {
namespace {

// Time constants of the averaged spectra: the fast one finds keyed signals (a third of a
// second holds a few characters' elements at 10 WPM and smears a 200 Hz/s drift over no more
// than a few bins); the slow one is the ground of the noise floor.
constexpr double kFastSeconds = 0.3;
constexpr double kSlowSeconds = 2.0;
// The noise floor at a bin: the median of the slow spectrum within this distance (a signal
// covers a few bins of the 300 Hz and does not move the median), recomputed every few hops
// on every few bins.
constexpr double kFloorSpanHz = 150;
constexpr int kFloorEveryHops = 8;
constexpr int kFloorStride = 4;
// Where the noise is far below a strong signal (a clean recording, a strong signal nearby),
// what the signal itself leaks into the bins around it counts as the floor: its keying's
// clicks and the window's sidelobes. On a clean synthesized keyed tone they stand some 55 dB
// under it 300 Hz away (a near share of 55 dB lets them through as signals, 50 dB does not:
// 45 dB leaves a margin) and 65 to 90 dB under it across the passband. The floor is at
// least the near share of the strongest signal within the near span, and the far share of
// the strongest anywhere: a beacon that much weaker than a signal beside it is lost only
// when the noise is weaker still (a station 40 dB over the noise in 500 Hz, 300 Hz away).
constexpr double kLeakNearHz = 500;
constexpr double kLeakNearShare = 3e-5;  // 45 dB
constexpr double kLeakFarShare = 1e-6;   // 60 dB
// An IQ recorder's image of a signal stands at minus its frequency: from a few dB under it
// (I and Q out of quadrature) to 30 to 60 dB under it (a real receiver). A peak must stand
// this far over the power at its mirror's bins (a true signal right there is weaker than
// its neighbour's image only by chance).
constexpr double kImageShare = 0.5;
constexpr int kImageBins = 2;  // the window's main lobe either side of the mirror
// A new candidate: the fast spectrum this many times over the floor (6 dB; measured on
// synthesized keying at 0 dB in 500 Hz, about 8 dB with the window's 8 Hz bins).
constexpr double kDetectOverFloor = 4.0;
// A candidate is heard in a hop when the peak next to it (two hops averaged) stands this much
// over the floor: white noise alone does so in one hop of twelve or so.
constexpr double kHeardOverFloor = 4.0;
// Confirmed once heard this long within this time of its first hop; noise peaks rarely are.
constexpr double kConfirmSeconds = 0.5;
constexpr double kConfirmWithinSeconds = 3.0;
// Where the signal may be in the next hop: this far from the prediction, plus the drift.
constexpr double kSearchHz = 20;
// How much of the new measurement a candidate takes (frequency, drift): a noisy peak moves it
// by a few Hz, a drift of 5 Hz/s is taken up within a second or two.
constexpr double kFollowGain = 0.3;
constexpr double kDriftGain = 0.02;
// Candidates closer than this are one signal (three bins of 8 Hz): the younger goes.
constexpr double kSameSignalHz = 25;
// A confirmed candidate whose signal stopped takes over a new one confirmed within this reach
// (a receiver retuned by up to 300 Hz, plus its drift while silent and where a peak may be
// found off its prediction) if it was silent from before the new one started.
constexpr double kStepReachHz = 300;
// It is silent now (longer than a letter gap at 20 WPM) and was so from about when the new
// one stood out (the fast spectrum finds a signal within a hop or two of its start).
constexpr double kStepSilenceSeconds = 0.25;
constexpr double kStepOverlapSeconds = 0.15;
// A signal found again this close to where its drift would have taken it did not step: the
// smallest step a receiver is retuned by is some 50 Hz, the drift's error over a second of
// silence some 10 to 20 Hz.
constexpr double kLeastStepHz = 35;
// A peak heard this far under the signal's recent strongest (9 dB) is taken for noise (in a
// pause, a key-up gap): it keeps the candidate alive but neither moves it nor enters its
// history. A keyed signal at 0 dB in 500 Hz stands some 15 dB over the floor of an 8 Hz bin
// and noise peaks heard 6 to 9 dB. The mark falls by 4 dB in 30 s (the longest pause of a
// beacon's lines leaves it some 2 dB lower); through a fade's null the candidate coasts.
constexpr double kTrustedShare = 1.0 / 8;
constexpr double kStrengthSeconds = 30.0;
// A line through a candidate's peaks is taken for a drift when its slope stands this many
// standard errors clear of zero (a steady tone's scatter gives one of 3 in some 400 fits).
constexpr double kSteadySlopeErrors = 3.0;
// Audio: when its signal falls silent, a candidate coasts on the drift of a line through its
// peaks of the last seconds (the hop-to-hop drift of the follower swings by a few Hz/s on a
// steady tone, and would take it 10 Hz off over a pause).
constexpr double kCoastFitSeconds = 3.0;
// Audio: the fit a channel is mixed by takes at least this many peaks (a second or so of keying
// heard in one hop of two), and the history keeps them across the longest pause between a
// beacon's lines (10 s) with the fit's window either side.
constexpr std::ptrdiff_t kLeastPeaks = 30;
constexpr double kAudioHistorySeconds = 20;
// Past this silence, the drift is no longer followed blindly.
constexpr double kDriftHoldSeconds = 2.0;
// Forgotten after this silence: longer than the pauses between a beacon's lines.
constexpr double kForgetSeconds = 60;
constexpr std::size_t kMostCandidates = 24;

}  // namespace

CandidateTracker::CandidateTracker(const TrackerSettings& settings) : s_(settings) {
  const auto n = static_cast<std::size_t>(s_.bins);
  fast_.assign(n, 0);
  slow_.assign(n, 0);
  floor_.assign(n, 0);
  noise_.assign(n, 0);
  previous_.assign(n, 0);
  claimed_.assign(n, 0);
  lowBin_ = std::max(2, BinOf(s_.lowestHz));
  highBin_ = std::min(s_.bins - 3, BinOf(s_.highestHz));
}

int CandidateTracker::BinOf(double hz) const {
  const long k = std::lround(hz / s_.binHz) + s_.bins / 2;
  return static_cast<int>(std::clamp<long>(k, 0, s_.bins - 1));
}

double CandidateTracker::HzOf(double bin) const { return (bin - s_.bins / 2) * s_.binHz; }

const Candidate* CandidateTracker::Find(int id) const {
  for (const Candidate& c : candidates_)
    if (c.id == id) return &c;
  return nullptr;
}

double CandidateTracker::HzAt(int id, double seconds) const {
  const Candidate* c = Find(id);
  if (c == nullptr || c->history.empty()) return c != nullptr ? c->hz : 0;
  const auto& h = c->history;
  if (seconds <= h.front().seconds) return h.front().hz;
  if (seconds >= h.back().seconds) return h.back().hz;
  const auto after = std::lower_bound(h.begin(), h.end(), seconds,
                                      [](const auto& e, double t) { return e.seconds < t; });
  const auto before = after - 1;
  const double span = after->seconds - before->seconds;
  const double u = span > 0 ? (seconds - before->seconds) / span : 1;
  return before->hz + u * (after->hz - before->hz);
}

double CandidateTracker::SmoothHzAt(int id, double seconds, double halfWindow) const {
  const Candidate* c = Find(id);
  if (c == nullptr) return 0;
  // Not across a step: the window ends at the nearest step either side.
  double from = seconds - halfWindow, to = seconds + halfWindow;
  double after = -std::numeric_limits<double>::infinity();
  double before = std::numeric_limits<double>::infinity();
  for (double step : c->steps) {
    if (step > seconds) before = std::min(before, step);
    if (step <= seconds) after = std::max(after, step);
  }
  from = std::max(from, after);
  to = std::min(to, before);
  if (!s_.curvedDrift) {
    // Audio: at least the peaks nearest in time (not across a step): about a pause or at its
    // edges, where the window holds a few peaks or none, the tone's frequency is still
    // taken from a second or so of its keying, the last before or the first after.
    const auto& h = c->history;
    const auto timeOf = [](const Candidate::Measured& e, double t) { return e.seconds < t; };
    auto lo = std::lower_bound(h.begin(), h.end(), from, timeOf);
    auto hi = std::lower_bound(h.begin(), h.end(), to, timeOf);
    const auto first = std::lower_bound(h.begin(), h.end(), after, timeOf);
    const auto last = std::lower_bound(h.begin(), h.end(), before, timeOf);
    while (hi - lo < kLeastPeaks && (lo != first || hi != last)) {
      const bool earlier =
          hi == last || (lo != first && seconds - (lo - 1)->seconds < hi->seconds - seconds);
      if (earlier) {
        --lo;
        from = lo->seconds;
      } else {
        to = hi->seconds + 1e-9;
        ++hi;
      }
    }
  }
  double hz = 0;
  if (!Fitted(*c, seconds, from, to, hz, nullptr)) return HzAt(id, seconds);
  return hz;
}

bool CandidateTracker::Fitted(const Candidate& c, double seconds, double from, double to,
                              double& hz, double* slope) const {
  // A line (a parabola where signals bend: a Doppler curve bends by up to 15 Hz/s/s, which
  // would put a straight line's middle some 3 Hz off) fitted to the frequencies in the window,
  // read at the time, or at the nearest one measured: a fit is not carried beyond its data
  // (into a pause, where it would swing far off).
  const int terms = s_.curvedDrift ? 3 : 2;
  double m[3][4] = {};
  int n = 0;
  double first = 0, last = 0, weights = 0, squaredWeights = 0;
  // Audio: each peak weighs as the square of its power over the floor, so that the strong ones
  // (the tone keyed down) set the line and the few of noise let through count for little.
  const auto weightOf = [&](const Candidate::Measured& e) {
    return s_.curvedDrift ? e.weight : e.weight * e.weight;
  };
  // The history is in time order: the window's peaks lie together.
  const auto timeOf = [](const Candidate::Measured& e, double t) { return e.seconds < t; };
  const auto begin = std::lower_bound(c.history.begin(), c.history.end(), from, timeOf);
  const auto end = std::lower_bound(begin, c.history.end(), to, timeOf);
  for (auto it = begin; it != end; ++it) {
    const Candidate::Measured& e = *it;
    const double u = e.seconds - seconds, basis[3] = {1, u, u * u}, w = weightOf(e);
    for (int r = 0; r < terms; ++r) {
      for (int k = 0; k < terms; ++k) m[r][k] += w * basis[r] * basis[k];
      m[r][3] += w * basis[r] * e.hz;
    }
    weights += w;
    squaredWeights += w * w;
    if (n++ == 0) first = u;
    last = u;
  }
  if (slope != nullptr) *slope = 0;
  if (n < 2) return false;
  const double mean = m[0][3] / m[0][0];
  hz = mean;
  if (n < 3 * terms) return true;
  if (terms == 2) {
    // A straight line only where the peaks leave no doubt that the tone moves: its slope
    // stands clear of what their scatter alone would give. A steady tone is mixed down by one
    // frequency, their weighted mean, and keeps its phase from dot to dot as in a recording
    // read at one tone (a line through scattered peaks tilts a little and turns it).
    const double uMean = m[0][1] / weights;
    const double suu = m[1][1] - weights * uMean * uMean;
    if (suu <= 1e-12) return true;
    const double b = (m[1][3] - uMean * m[0][3]) / suu;
    double residuals = 0;
    for (auto it = begin; it != end; ++it) {
      const Candidate::Measured& e = *it;
      const double r = e.hz - mean - b * (e.seconds - seconds - uMean);
      residuals += weightOf(e) * r * r;
    }
    // The slope's standard error from the weighted scatter, over the peaks' effective number.
    const double effective = weights * weights / squaredWeights;
    const double error = std::sqrt(residuals / weights / (effective * suu / weights));
    if (std::abs(b) < kSteadySlopeErrors * error) return true;
    const double u = std::clamp(0.0, first, last);
    hz = mean + b * (u - uMean);
    if (slope != nullptr) *slope = b;
    return true;
  }
  // Gauss-Jordan elimination with partial pivoting: row k ends with coefficient k.
  for (int col = 0; col < terms; ++col) {
    int pivot = col;
    for (int r = col + 1; r < terms; ++r)
      if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
    std::swap(m[col], m[pivot]);
    if (std::abs(m[col][col]) < 1e-12) return true;
    for (int r = 0; r < terms; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int k = col; k < 4; ++k) m[r][k] -= f * m[col][k];
    }
  }
  const double u = std::clamp(0.0, first, last);
  double power = 1;
  hz = 0;
  for (int k = 0; k < terms; ++k, power *= u) hz += m[k][3] / m[k][k] * power;
  if (slope != nullptr) *slope = m[1][3] / m[1][1] + 2 * m[2][3] / m[2][2] * u;
  return true;
}

double CandidateTracker::FloorAt(double hz) const {
  return floor_[static_cast<std::size_t>(BinOf(hz))];
}

double CandidateTracker::NoiseAt(double hz) const {
  return noise_[static_cast<std::size_t>(BinOf(hz))];
}

void CandidateTracker::UpdateFloor() {
  const int span = std::max(3, static_cast<int>(kFloorSpanHz / s_.binHz));
  const double strongest = *std::max_element(slow_.begin(), slow_.end());
  // The strongest bin within the near span of each block of bins, from the blocks' own
  // maxima by a sliding window (a wide IQ spectrum has some 10^5 blocks).
  const int blocks = (s_.bins + kFloorStride - 1) / kFloorStride;
  const int nearBlocks = NearSpanBins() / kFloorStride + 1;
  std::vector<double> blockMax(static_cast<std::size_t>(blocks), 0.0);
  for (int j = 0; j < s_.bins; ++j) {
    double& m = blockMax[static_cast<std::size_t>(j / kFloorStride)];
    m = std::max(m, slow_[static_cast<std::size_t>(j)]);
  }
  std::vector<double> nearby(static_cast<std::size_t>(blocks), 0.0);
  std::deque<int> window;  // blocks whose maxima fall, the largest first
  for (int b = 0; b < blocks + nearBlocks; ++b) {
    if (b < blocks) {
      while (!window.empty() && blockMax[std::size_t(window.back())] <= blockMax[std::size_t(b)])
        window.pop_back();
      window.push_back(b);
    }
    const int centre = b - nearBlocks;
    if (centre < 0) continue;
    while (window.front() < centre - nearBlocks) window.pop_front();
    nearby[static_cast<std::size_t>(centre)] = blockMax[std::size_t(window.front())];
  }
  std::vector<double> around;
  for (int k = lowBin_ - 2; k <= highBin_ + 2; k += kFloorStride) {
    const int lo = std::max(0, k - span), hi = std::min(s_.bins - 1, k + span);
    around.assign(slow_.begin() + lo, slow_.begin() + hi + 1);
    std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
    const double near =
        nearby[static_cast<std::size_t>(std::clamp(k, 0, s_.bins - 1) / kFloorStride)];
    const double noise = around[around.size() / 2];
    const double floor = std::max(noise, Leaked(slow_, strongest, near, k));
    for (int j = k; j < std::min(k + kFloorStride, s_.bins); ++j)
      if (j >= 0) {
        floor_[static_cast<std::size_t>(j)] = floor;
        noise_[static_cast<std::size_t>(j)] = noise;
      }
  }
}

int CandidateTracker::NearSpanBins() const { return static_cast<int>(kLeakNearHz / s_.binHz); }

double CandidateTracker::Leaked(const std::vector<double>& power, double strongest, double nearby,
                                int k) const {
  double leaked = std::max(strongest * kLeakFarShare, nearby * kLeakNearShare);
  if (s_.mirrored) {
    // Bin k is at (k - bins / 2) * binHz: its mirror at bins - k.
    const int m = s_.bins - k;
    for (int j = std::max(0, m - kImageBins); j <= std::min(s_.bins - 1, m + kImageBins); ++j)
      leaked = std::max(leaked, power[static_cast<std::size_t>(j)] * kImageShare);
  }
  return leaked;
}

// The peak's frequency between bins, from a parabola through the log powers around it.
double CandidateTracker::Refined(const std::vector<float>& power, int k) const {
  const auto at = [&](int j) { return std::log(std::max(1e-30, double(power[std::size_t(j)]))); };
  const double a = at(k - 1), b = at(k), c = at(k + 1);
  const double d = a - 2 * b + c;
  const double offset = d < 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
  return HzOf(k + offset);
}

bool CandidateTracker::Follow(Candidate& c, double seconds, const std::vector<float>& q) {
  const double silent = seconds - c.lastHeard;
  if (!s_.curvedDrift && silent > 1.5 * s_.hopSeconds && !c.coasting) {
    // Fallen silent: the drift from here on is that of its recent peaks since its last step
    // (none when steady).
    double from = c.lastHeard - kCoastFitSeconds, hz = 0, slope = 0;
    for (double step : c.steps) from = std::max(from, step);
    if (Fitted(c, c.lastHeard, from, c.lastHeard + 1, hz, &slope))
      c.driftHzPerSecond =
          std::clamp(slope, -s_.fastestDriftHzPerSecond, s_.fastestDriftHzPerSecond);
    c.coasting = true;
  }
  const double drift = silent < kDriftHoldSeconds ? c.driftHzPerSecond : 0;
  const double predicted = c.hz + drift * s_.hopSeconds;
  const double reach = kSearchHz + std::abs(drift) * s_.hopSeconds;
  const int lo = std::max(lowBin_ - 1, BinOf(predicted - reach));
  const int hi = std::min(highBin_ + 1, BinOf(predicted + reach));
  int best = lo;
  for (int k = lo; k <= hi; ++k)
    if (q[std::size_t(k)] > q[std::size_t(best)]) best = k;
  const double floor = floor_[std::size_t(best)];
  const bool over = floor > 0 && q[std::size_t(best)] > kHeardOverFloor * floor;
  // Heard in two hops running: a single hop over the floor, after a silence, is as likely
  // noise (which would pull a silent candidate about).
  const bool heard = over && (c.overBefore || silent < 2 * s_.hopSeconds);
  c.overBefore = over;
  c.hz = predicted;
  const double level = floor > 0 ? q[std::size_t(best)] / floor : 0;
  const double strength =
      c.strength * std::exp(-std::max(0.0, seconds - c.strengthAt) / kStrengthSeconds);
  // (Audio: an IQ signal's Doppler smears its peaks as it speeds up, and each of them counts.)
  if (heard && !s_.curvedDrift && level < kTrustedShare * strength) {
    c.lastHeard = seconds;
    c.heardSeconds += s_.hopSeconds;
  } else if (heard) {
    c.coasting = false;
    if (level >= strength) {
      c.strength = level;
      c.strengthAt = seconds;
    }
    const double measured = std::clamp(Refined(q, best), predicted - reach, predicted + reach);
    const double residual = measured - predicted;
    // The history keeps what was measured (on two hops averaged: half a hop back), so that
    // a line fitted to it later has no lag, weighed by how far it stood over the floor.
    c.history.push_back({seconds - s_.hopSeconds / 2, measured, level});
    c.lastTrusted = seconds;
    c.hz += kFollowGain * residual;
    c.driftHzPerSecond = std::clamp(c.driftHzPerSecond + kDriftGain * residual / s_.hopSeconds,
                                    -s_.fastestDriftHzPerSecond, s_.fastestDriftHzPerSecond);
    c.lastHeard = seconds;
    c.heardSeconds += s_.hopSeconds;
    c.level = level;
  }
  c.hz = std::clamp(c.hz, HzOf(lowBin_), HzOf(highBin_));
  const double kept =
      s_.curvedDrift ? s_.historySeconds : std::max(s_.historySeconds, kAudioHistorySeconds);
  while (!c.history.empty() && c.history.front().seconds < seconds - kept) c.history.pop_front();
  return heard;
}

void CandidateTracker::Detect(double seconds) {
  std::fill(claimed_.begin(), claimed_.end(), 0);
  const int reach = static_cast<int>(std::ceil(kSameSignalHz / s_.binHz));
  double strongest = -1;  // the fast spectrum's largest bin, once a peak asks for it
  for (const Candidate& c : candidates_) {
    const int k = BinOf(c.hz);
    for (int j = std::max(0, k - reach); j <= std::min(s_.bins - 1, k + reach); ++j)
      claimed_[std::size_t(j)] = 1;
  }
  for (int k = lowBin_; k <= highBin_ && candidates_.size() < kMostCandidates; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (claimed_[i] || floor_[i] <= 0 || fast_[i] <= kDetectOverFloor * floor_[i]) continue;
    bool peak = true;
    for (int j = k - 2; j <= k + 2 && peak; ++j) peak = j == k || fast_[std::size_t(j)] <= fast_[i];
    // The floor follows the slow spectrum: a strong signal just keyed already leaks into the
    // fast one.
    if (!peak) continue;
    if (strongest < 0) strongest = *std::max_element(fast_.begin(), fast_.end());
    const int lo = std::max(0, k - NearSpanBins()), hi = std::min(s_.bins - 1, k + NearSpanBins());
    const double nearby = *std::max_element(fast_.begin() + lo, fast_.begin() + hi + 1);
    if (fast_[i] <= kDetectOverFloor * Leaked(fast_, strongest, nearby, k)) continue;
    Candidate c;
    c.id = nextId_++;
    std::vector<float> f(fast_.begin() + k - 1, fast_.begin() + k + 2);
    c.hz = HzOf(k);
    const double a = std::log(f[0] + 1e-30), b = std::log(f[1] + 1e-30), d = std::log(f[2] + 1e-30);
    if (a - 2 * b + d < 0)
      c.hz += s_.binHz * std::clamp(0.5 * (a - d) / (a - 2 * b + d), -0.5, 0.5);
    c.firstHeard = c.lastHeard = c.lastTrusted = seconds;
    c.level = fast_[i] / floor_[i];
    c.strength = c.level;
    c.strengthAt = seconds;
    c.history.push_back({seconds, c.hz, c.level});
    candidates_.push_back(std::move(c));
    for (int j = std::max(0, k - reach); j <= std::min(s_.bins - 1, k + reach); ++j)
      claimed_[std::size_t(j)] = 1;
  }
}

void CandidateTracker::Update(double seconds, const std::vector<float>& power) {
  // Digital silence (zeros before the audio starts, a sound server's null sink) is no band at
  // all: the averages start with the first sound instead of rising from zero over seconds,
  // while which every peak of noise would stand over the floor.
  if (std::all_of(power.begin(), power.end(), [](float p) { return p == 0.0f; })) return;
  ++frames_;
  const double hop = s_.hopSeconds;
  const double fastGain = std::max(1.0 / frames_, std::min(1.0, hop / kFastSeconds));
  const double slowGain = std::max(1.0 / frames_, std::min(1.0, hop / kSlowSeconds));
  std::vector<float>& q = averaged_;
  q.resize(power.size());
  for (std::size_t k = 0; k < power.size(); ++k) {
    fast_[k] += fastGain * (power[k] - fast_[k]);
    slow_[k] += slowGain * (power[k] - slow_[k]);
    q[k] = frames_ > 1 ? 0.5f * (power[k] + previous_[k]) : power[k];
  }
  previous_ = power;
  if (frames_ == 1 || frames_ % kFloorEveryHops == 0) UpdateFloor();
  // The floor settles over the slow spectrum's first second or so: nothing is started before.
  if (frames_ * hop < 0.5) return;

  for (Candidate& c : candidates_) Follow(c, seconds, q);

  // A candidate confirmed now may be a signal that stepped: a silent confirmed candidate in
  // reach, silent from before this one started, takes its place and its recent history.
  for (Candidate& c : candidates_) {
    if (c.confirmed || c.heardSeconds < kConfirmSeconds) continue;
    c.confirmed = true;
    // Its drift so far, from a line through what was measured: a fast Doppler curve is
    // followed from here on without first falling behind.
    if (c.history.size() >= 3) {
      const double mid = 0.5 * (c.history.front().seconds + c.history.back().seconds);
      const double slope = (SmoothHzAt(c.id, mid + 0.01, kConfirmWithinSeconds) -
                            SmoothHzAt(c.id, mid - 0.01, kConfirmWithinSeconds)) /
                           0.02;
      c.driftHzPerSecond =
          std::clamp(slope, -s_.fastestDriftHzPerSecond, s_.fastestDriftHzPerSecond);
      c.hz = SmoothHzAt(c.id, seconds, kConfirmWithinSeconds);
    }
    // Confirmed right beside a confirmed one (a few peaks of its signal a little off), it is
    // that signal, and goes below: no other signal stepped to it.
    bool beside = false;
    for (const Candidate& other : candidates_)
      beside = beside || (&other != &c && other.confirmed && other.heardSeconds >= 0 &&
                          std::abs(other.hz - c.hz) < kSameSignalHz);
    Candidate* stepped = nullptr;
    for (Candidate& old : candidates_) {
      if (beside) break;
      // (Its own signal: a strong one that stepped close by leaks peaks far under it into its
      // place, which keep it heard.)
      if (&old == &c || !old.confirmed || seconds - old.lastTrusted < kStepSilenceSeconds ||
          old.lastTrusted > c.firstHeard + kStepOverlapSeconds)
        continue;
      const double reach =
          kStepReachHz + kSearchHz + std::abs(old.driftHzPerSecond) * (seconds - old.lastTrusted);
      if (std::abs(old.hz - c.hz) > reach) continue;
      if (stepped == nullptr || old.lastTrusted > stepped->lastTrusted) stepped = &old;
    }
    if (stepped != nullptr) {
      // The signal moved right after it was last heard where it was: from then on it is
      // where the new one is (its first few hops went by before it stood out of the noise).
      // (Peaks it was still heard by after the new one stood out were the new one's leaks.)
      const double moved =
          std::max(stepped->lastTrusted, std::min(stepped->lastHeard, c.firstHeard)) +
          s_.hopSeconds / 2;
      // Found again where its drift took it (a fast Doppler curve lost for a moment): no step.
      const double lastHz = stepped->history.empty() ? stepped->hz : stepped->history.back().hz;
      const double expected =
          lastHz + stepped->driftHzPerSecond * (c.history.front().seconds - stepped->lastHeard);
      // Recorded at a fixed frequency (IQ), a signal bends with Doppler and never steps.
      const bool step = !s_.curvedDrift && std::abs(c.history.front().hz - expected) > kLeastStepHz;
      while (!stepped->history.empty() && stepped->history.back().seconds > moved)
        stepped->history.pop_back();
      stepped->history.push_back({moved, c.history.front().hz, c.history.front().weight});
      if (step) stepped->steps.push_back(moved);
      while (stepped->steps.size() > 1 && stepped->steps.front() < seconds - s_.historySeconds)
        stepped->steps.erase(stepped->steps.begin());
      for (const auto& entry : c.history)
        if (entry.seconds > moved) stepped->history.push_back(entry);
      stepped->hz = c.hz;
      if (step) stepped->driftHzPerSecond = 0;
      stepped->lastHeard = c.lastHeard;
      stepped->lastTrusted = c.lastTrusted;
      stepped->heardSeconds += c.heardSeconds;
      stepped->level = c.level;
      stepped->strength = c.strength;
      stepped->strengthAt = c.strengthAt;
      c.heardSeconds = -1;  // dropped below
    }
  }

  // Two candidates on one signal: a tentative one goes before a confirmed one; of two
  // confirmed, the one whose history holds more of the signal stays (its peaks over the floor
  // summed). A candidate that a passband's keying clicks confirmed, and peaks of noise kept
  // alive, may wander onto a keyed signal that another candidate has followed all along: its
  // history holds a few peaks, the other's the signal's every element. Of equals, the
  // younger goes.
  // (Each candidate's sum once, not once per pair.)
  weights_.clear();
  for (const Candidate& c : candidates_) {
    double sum = 0;
    for (const auto& m : c.history) sum += m.weight;
    weights_.push_back(sum);
  }
  for (std::size_t i = 0; i < candidates_.size(); ++i)
    for (std::size_t j = i + 1; j < candidates_.size(); ++j) {
      Candidate& a = candidates_[i];
      Candidate& b = candidates_[j];
      if (a.heardSeconds < 0 || b.heardSeconds < 0 || std::abs(a.hz - b.hz) >= kSameSignalHz)
        continue;
      bool dropA = a.id > b.id;
      if (a.confirmed != b.confirmed) {
        dropA = !a.confirmed;
      } else if (a.confirmed) {
        const double wa = weights_[i], wb = weights_[j];
        if (wa != wb) dropA = wa < wb;
      }
      (dropA ? a : b).heardSeconds = -1;
    }

  std::erase_if(candidates_, [&](const Candidate& c) {
    if (c.heardSeconds < 0) return true;
    if (!c.confirmed) return seconds - c.firstHeard > kConfirmWithinSeconds;
    return seconds - c.lastHeard > kForgetSeconds;
  });
  Detect(seconds);
}

}  // namespace kirav::audio
