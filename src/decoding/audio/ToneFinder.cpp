#include "decoding/audio/ToneFinder.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "decoding/audio/FftwPlans.h"

namespace kirav::audio {
namespace {

// The band a receiver's CW audio puts the beacon's tone in, Hz.
constexpr double kLowestTone = 300;
constexpr double kHighestTone = 3000;
// The spectrum's bins are this many Hz wide at most: the peak's interpolation then places the
// tone within a hertz or so, close enough for the mixer's coherent sums over a dot.
constexpr double kWidestBinHz = 6;
// The noise a peak is weighed against: the bins within this many Hz either side (the noise
// of the receiver's passband near the tone, not the shape of the whole band)...
constexpr double kNeighbourhoodHz = 150;
// ...leaving out the peak's own bins: the window's main lobe spans two either side, and a
// drifting tone spreads a bin more.
constexpr std::size_t kPeakBins = 3;
// A tone stands this many times above the median of the noise around it (11 dB): the
// strongest of the hundreds of bins of averaged noise alone stays well below.
constexpr double kToneOverNoise = 12;

}  // namespace

ToneFinder::ToneFinder(double sampleRate) : rate_(sampleRate) {
  while (rate_ / size_ > kWidestBinHz) size_ *= 2;
  std::lock_guard lock(FftwPlannerMutex());
  in_ = fftwf_alloc_real(static_cast<std::size_t>(size_));
  out_ = fftwf_alloc_complex(static_cast<std::size_t>(size_ / 2 + 1));
  plan_ = fftwf_plan_dft_r2c_1d(size_, in_, out_, FFTW_ESTIMATE);
  window_.resize(static_cast<std::size_t>(size_));
  for (int i = 0; i < size_; ++i)
    window_[static_cast<std::size_t>(i)] =
        static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / size_));
  average_.assign(static_cast<std::size_t>(size_ / 2 + 1), 0.0);
}

ToneFinder::~ToneFinder() {
  std::lock_guard lock(FftwPlannerMutex());
  fftwf_destroy_plan(plan_);
  fftwf_free(in_);
  fftwf_free(out_);
}

std::optional<double> ToneFinder::Search() {
  fftwf_execute(plan_);
  const double alpha = std::min(1.0, size_ / rate_ / kSpectrumMemory);
  for (std::size_t k = 0; k < average_.size(); ++k) {
    const double p = double(out_[k][0]) * out_[k][0] + double(out_[k][1]) * out_[k][1];
    average_[k] += alpha * (p - average_[k]);
  }
  const double binHz = rate_ / size_;
  const auto lo = static_cast<std::size_t>(kLowestTone / binHz);
  const auto hi = std::min(average_.size() - 2, static_cast<std::size_t>(kHighestTone / binHz) + 1);
  std::size_t best = lo;
  for (std::size_t k = lo; k <= hi; ++k)
    if (average_[k] > average_[best]) best = k;
  const std::size_t span = static_cast<std::size_t>(kNeighbourhoodHz / binHz);
  std::vector<double> around;
  for (std::size_t k = best > span ? best - span : 1;
       k <= std::min(average_.size() - 1, best + span); ++k) {
    if (k + kPeakBins < best || k > best + kPeakBins) around.push_back(average_[k]);
  }
  if (around.empty() || average_[best] <= 0) return std::nullopt;
  std::nth_element(around.begin(), around.begin() + static_cast<long>(around.size() / 2),
                   around.end());
  if (average_[best] < kToneOverNoise * around[around.size() / 2]) return std::nullopt;
  // The peak between bins: a parabola through the logarithms of the three around it.
  const double l = std::log(average_[best - 1] + 1e-30), c = std::log(average_[best]),
               r = std::log(average_[best + 1] + 1e-30);
  const double denom = l - 2 * c + r;
  const double shift = denom < 0 ? std::clamp(0.5 * (l - r) / denom, -0.5, 0.5) : 0.0;
  return (static_cast<double>(best) + shift) * binHz;
}

}  // namespace kirav::audio
