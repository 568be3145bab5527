#include "decoding/audio/PassbandSpectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "decoding/audio/FftwPlans.h"

namespace kirav::audio {
namespace {

// Bins no wider than this: two CW signals 30 Hz apart stay apart, and a drift of 200 Hz/s
// still stays within a few bins over one window (about 130 ms at this width).
constexpr double kWidestBinHz = 8;
// A new spectrum every quarter window: keying of 40 WPM (30 ms dots) changes within a window,
// and a quarter keeps the Hann window's overlap flat.
constexpr int kHopsPerWindow = 4;

}  // namespace

struct PassbandSpectrum::Fft {
  fftwf_complex* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
};

PassbandSpectrum::PassbandSpectrum(double sampleRate, FrameSink sink)
    : rate_(sampleRate), sink_(std::move(sink)) {
  size_ = 256;
  while (rate_ / size_ > kWidestBinHz) size_ *= 2;
  hop_ = size_ / kHopsPerWindow;
  binHz_ = rate_ / size_;
  window_.resize(static_cast<std::size_t>(size_));
  for (int i = 0; i < size_; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / size_);
    window_[static_cast<std::size_t>(i)] = static_cast<float>(w);
    windowPower_ += w * w;
  }
  history_.assign(static_cast<std::size_t>(size_), {});
  power_.assign(static_cast<std::size_t>(size_), 0.0f);
  fft_ = new Fft;
  std::lock_guard lock(FftwPlannerMutex());
  fft_->in = fftwf_alloc_complex(static_cast<std::size_t>(size_));
  fft_->out = fftwf_alloc_complex(static_cast<std::size_t>(size_));
  fft_->plan = fftwf_plan_dft_1d(size_, fft_->in, fft_->out, FFTW_FORWARD, FFTW_ESTIMATE);
}

PassbandSpectrum::~PassbandSpectrum() {
  std::lock_guard lock(FftwPlannerMutex());
  fftwf_destroy_plan(fft_->plan);
  fftwf_free(fft_->in);
  fftwf_free(fft_->out);
  delete fft_;
}

double PassbandSpectrum::HopSeconds() const { return hop_ / rate_; }

int PassbandSpectrum::BinOf(double hz) const {
  const long k = std::lround(hz / binHz_) + size_ / 2;
  return static_cast<int>(std::clamp<long>(k, 0, size_ - 1));
}

void PassbandSpectrum::Push(const std::complex<float>* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::complex<float> x = samples[i];
    if (!std::isfinite(x.real()) || !std::isfinite(x.imag())) x = {};
    history_[head_] = x;
    head_ = (head_ + 1) % history_.size();
    fill_ = std::min(fill_ + 1, history_.size());
    ++pushed_;
    if (++sinceHop_ == hop_) {
      sinceHop_ = 0;
      if (fill_ == history_.size()) Transform();
    }
  }
}

void PassbandSpectrum::Transform() {
  const std::size_t n = history_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::complex<float> x = history_[(head_ + i) % n] * window_[i];
    fft_->in[i][0] = x.real();
    fft_->in[i][1] = x.imag();
  }
  fftwf_execute(fft_->plan);
  // Bin 0 of the output is the centre frequency: shifted so that bin N/2 is.
  const std::size_t half = n / 2;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t from = (k + half) % n;
    power_[k] = fft_->out[from][0] * fft_->out[from][0] + fft_->out[from][1] * fft_->out[from][1];
  }
  sink_((static_cast<double>(pushed_) - size_ / 2.0) / rate_, power_);
}

}  // namespace kirav::audio
