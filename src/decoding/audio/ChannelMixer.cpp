#include "decoding/audio/ChannelMixer.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

#include "decoding/audio/FftwPlans.h"

namespace kirav::audio {
namespace {

// About a thousand channel samples a second: a decoder's millisecond tick is one sample, and
// the channel's width (twice kStopHz) is a tenth of it.
constexpr double kChannelRateHz = 1000;
// The noise put outside the channel: this many samples of white noise with the channel's band
// taken out, made once and read round by every channel from its own place.
constexpr std::size_t kNoiseSamples = 1 << 16;
// Blocks of 10 ms for the keying's levels: a dot of 40 WPM spans three.
constexpr double kBlockSeconds = 0.010;
// Told from the last 8 s, once 3 s are heard: a few characters of the slowest keying.
constexpr double kClassifyWindowSeconds = 8;
constexpr double kClassifyAfterSeconds = 3;
// Steady when the quietest tenth of the blocks is within 5 dB of the loudest tenth: keying
// puts the quiet tenth in its key-up gaps (noise only), a carrier 6 dB or more over the noise
// in the channel keeps it up.
constexpr double kSteadyQuantileRatio = 0.3;
// Quiet when the loudest tenth of the blocks stands less than 4 dB over the mean noise in
// the channel. Noise alone, some one independent value a block in the channel's 85 Hz, puts
// its loudest tenth about 3.6 dB over its mean (2.3 times, an exponential's 0.9 quantile); the
// weakest beacon read (0 dB in 500 Hz, some 8 dB over the noise in the channel) keeps it at 4
// to 8 times the mean even through a fade (measured on the tuning corpus). A real recording's
// noise channels beside a strong keyed station stood at 0.4 to 2.3 in most verdicts.
constexpr double kLoudQuantile = 0.9;
constexpr double kQuietLoudOverNoise = 2.5;

// The three-stage boxcar (a cascaded integrator-comb of order 3) of `d` samples as weights,
// summing to 1: its nulls at multiples of the channel rate keep what folds onto the channel
// at least 70 dB down.
std::vector<float> BoxcarCubed(int d) {
  std::vector<double> w(1, 1.0);
  for (int stage = 0; stage < 3; ++stage) {
    std::vector<double> next(w.size() + static_cast<std::size_t>(d) - 1, 0.0);
    for (std::size_t i = 0; i < w.size(); ++i)
      for (int j = 0; j < d; ++j) next[i + static_cast<std::size_t>(j)] += w[i];
    w = std::move(next);
  }
  double sum = 0;
  for (double x : w) sum += x;
  std::vector<float> out(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) out[i] = static_cast<float>(w[i] / sum);
  return out;
}

// The channel filter at rate `rate`: a Blackman-windowed sinc cut midway between the pass and
// stop edges; the Blackman window's transition (5.5 rate / taps) fits between them and keeps
// the stop band some 70 dB down.
std::vector<float> ChannelFilter(double rate) {
  const double cut = (ChannelMixer::kPassHz + ChannelMixer::kStopHz) / 2 / rate;
  int taps =
      static_cast<int>(std::ceil(5.5 * rate / (ChannelMixer::kStopHz - ChannelMixer::kPassHz)));
  taps |= 1;
  std::vector<float> h(static_cast<std::size_t>(taps));
  const double mid = (taps - 1) / 2.0;
  double sum = 0;
  for (int i = 0; i < taps; ++i) {
    const double x = i - mid;
    const double sinc =
        x == 0 ? 2 * cut : std::sin(2 * std::numbers::pi * cut * x) / (std::numbers::pi * x);
    const double a = 2 * std::numbers::pi * i / (taps - 1);
    const double w = 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a);
    h[static_cast<std::size_t>(i)] = static_cast<float>(sinc * w);
    sum += sinc * w;
  }
  for (float& v : h) v = static_cast<float>(v / sum);
  return h;
}

// White complex noise of unit power per sample with the channel's band (around 0 Hz, at the
// nominal channel rate) taken out.
const std::vector<std::complex<float>>& ChannelNoise() {
  static const std::vector<std::complex<float>> noise = [] {
    std::mt19937 random(20261213);
    std::normal_distribution<float> gauss(0.0f, std::sqrt(0.5f));
    std::vector<std::complex<float>> z(kNoiseSamples);
    for (auto& v : z) v = {gauss(random), gauss(random)};
    std::lock_guard lock(FftwPlannerMutex());
    auto* buffer = fftwf_alloc_complex(kNoiseSamples);
    const int n = static_cast<int>(kNoiseSamples);
    fftwf_plan forward = fftwf_plan_dft_1d(n, buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
    fftwf_plan backward = fftwf_plan_dft_1d(n, buffer, buffer, FFTW_BACKWARD, FFTW_ESTIMATE);
    for (std::size_t i = 0; i < kNoiseSamples; ++i) {
      buffer[i][0] = z[i].real();
      buffer[i][1] = z[i].imag();
    }
    fftwf_execute(forward);
    const double cut = (ChannelMixer::kPassHz + ChannelMixer::kStopHz) / 2 / kChannelRateHz;
    for (std::size_t k = 0; k < kNoiseSamples; ++k) {
      const double f =
          (k < kNoiseSamples / 2 ? double(k) : double(k) - kNoiseSamples) / kNoiseSamples;
      if (std::abs(f) < cut) buffer[k][0] = buffer[k][1] = 0;
    }
    fftwf_execute(backward);
    for (std::size_t i = 0; i < kNoiseSamples; ++i) z[i] = {buffer[i][0] / n, buffer[i][1] / n};
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(backward);
    fftwf_free(buffer);
    return z;
  }();
  return noise;
}

}  // namespace

ChannelMixer::ChannelMixer(double sampleRate, bool realInput, int channel)
    : inputRate_(sampleRate) {
  decimation_ = std::max(1, static_cast<int>(std::lround(sampleRate / kChannelRateHz)));
  rate_ = sampleRate / decimation_;
  gain_ = realInput ? 2.0 : 1.0;
  cic_ = BoxcarCubed(decimation_);
  mixed_.assign(2 * cic_.size(), {});
  fir_ = ChannelFilter(rate_);
  firPower_ = 0;
  for (float h : fir_) firPower_ += static_cast<double>(h) * h;
  for (float h : fir_) firTwice_.insert(firTwice_.end(), {h, h});
  firInput_.assign(2 * fir_.size(), {});
  // Channels' places a prime number of samples (some 8 s) apart.
  constexpr std::size_t kNoiseStride = 7919;
  noiseAt_ = static_cast<std::size_t>(std::max(0, channel)) * kNoiseStride % kNoiseSamples;
}

double ChannelMixer::NoiseInChannel(double noisePerSample) const {
  // The boxcar passes the channel's band whole (its weights sum to one); the filter then lets
  // through its noise bandwidth, the channel rate times its squared weights' sum, of the
  // passband's noise density.
  return noisePerSample * gain_ * gain_ * rate_ * firPower_ / inputRate_;
}

double ChannelMixer::Delay() const {
  const double firTaps = static_cast<double>(firInput_.size() / 2);
  return (static_cast<double>(cic_.size()) - 1) / 2 / inputRate_ + (firTaps - 1) / 2 / rate_;
}

void ChannelMixer::Mix(const std::complex<float>* samples, std::size_t count, double fromHz,
                       double toHz, double noisePerSample, std::vector<std::complex<float>>& out,
                       std::vector<std::complex<float>>& clean) {
  if (count == 0) return;
  const std::vector<std::complex<float>>& noise = ChannelNoise();
  const double noiseScale = std::sqrt(std::max(0.0, noisePerSample) / decimation_);
  const double w0 = 2 * std::numbers::pi * fromHz / inputRate_;
  const double dw =
      2 * std::numbers::pi * (toHz - fromHz) / inputRate_ / static_cast<double>(count);
  std::complex<double> osc = std::polar(1.0, -phase_);
  std::complex<double> step = std::polar(1.0, -w0);
  const std::complex<double> turn = std::polar(1.0, -dw);
  const std::size_t ring = cic_.size();
  const std::size_t taps = fir_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::complex<double> x(samples[i].real(), samples[i].imag());
    // Each sample twice, a ring apart: the boxcar then reads its window without wrapping.
    mixed_[mixedHead_] = mixed_[mixedHead_ + ring] = std::complex<float>(x * osc);
    if (++mixedHead_ == ring) mixedHead_ = 0;
    osc *= step;
    step *= turn;
    if (++sinceOutput_ < decimation_) continue;
    sinceOutput_ = 0;
    // The first stage: the boxcar cubed over the last samples, the newest last.
    std::complex<float> y{};
    const std::complex<float>* recent = mixed_.data() + mixedHead_;
    for (std::size_t j = 0; j < ring; ++j) y += recent[j] * cic_[j];
    firInput_[firHead_] = y;
    firInput_[firHead_ + taps] = y;
    if (++firHead_ == taps) firHead_ = 0;
    // The window as floats, the real and imaginary parts in turn, against each weight twice
    // over: one unbroken run of products that the compiler lays into vector lanes, with eight
    // running sums side by side (the even ones the real part's; one alone would wait on each
    // addition before the next).
    const float* window = reinterpret_cast<const float*>(firInput_.data() + firHead_);
    const float* weights = firTwice_.data();
    const std::size_t floats = 2 * taps;
    std::array<float, 8> sums{};
    std::size_t j = 0;
    for (; j + 8 <= floats; j += 8)
      for (std::size_t k = 0; k < 8; ++k) sums[k] += window[j + k] * weights[j + k];
    for (; j < floats; j += 2) {
      sums[0] += window[j] * weights[j];
      sums[1] += window[j + 1] * weights[j + 1];
    }
    std::complex<float> z((sums[0] + sums[2]) + (sums[4] + sums[6]),
                          (sums[1] + sums[3]) + (sums[5] + sums[7]));
    z *= static_cast<float>(gain_);
    clean.push_back(z);
    const std::complex<float> fill = noise[noiseAt_] * static_cast<float>(noiseScale * gain_);
    if (++noiseAt_ == noise.size()) noiseAt_ = 0;
    out.push_back(z + fill);
  }
  phase_ += w0 * static_cast<double>(count) +
            dw * static_cast<double>(count) * static_cast<double>(count - 1) / 2;
  phase_ = std::remainder(phase_, 2 * std::numbers::pi);
}

PlacedStep PlaceStep(const std::complex<float>* samples, std::size_t count, double sampleRate,
                     double oldHz, double newHz) {
  // Blocks of one cycle of the two tones' difference: a steady tone summed over a block
  // leaves nothing at the other tone. Within 3 ms (a tenth of a dot at 40 WPM) and 30 ms
  // (the smallest step the tracker tells, 35 Hz).
  constexpr double kShortestBlockSeconds = 0.003;
  constexpr double kLongestBlockSeconds = 0.030;
  const double apart = std::max(std::abs(newHz - oldHz), 1e-9);
  const auto block = static_cast<std::size_t>(std::max<long>(
      1, std::lround(sampleRate *
                     std::clamp(1 / apart, kShortestBlockSeconds, kLongestBlockSeconds))));
  const std::size_t blocks = count / block;
  if (blocks < 2) return {count / 2, 0.0};
  // Each block's power at either tone; the step stands where the old tone's power summed
  // before it and the new one's after it are largest together.
  std::vector<double> gain(blocks + 1, 0.0);  // old before less new before, per boundary
  const double wOld = 2 * std::numbers::pi * oldHz / sampleRate;
  const double wNew = 2 * std::numbers::pi * newHz / sampleRate;
  // Within a block each tone's phasor turns by one step a sample (set afresh at each block's
  // start, so that rounding does not build up).
  const std::complex<double> stepOld = std::polar(1.0, -wOld), stepNew = std::polar(1.0, -wNew);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::complex<double> atOld{}, atNew{};
    const double first = static_cast<double>(b * block);
    std::complex<double> old = std::polar(1.0, -wOld * first), now = std::polar(1.0, -wNew * first);
    for (std::size_t i = b * block; i < (b + 1) * block; ++i) {
      const std::complex<double> x(samples[i].real(), samples[i].imag());
      atOld += x * old;
      atNew += x * now;
      old *= stepOld;
      now *= stepNew;
    }
    gain[b + 1] = gain[b] + std::norm(atOld) - std::norm(atNew);
  }
  // Ties (silence) go to the middle of the widest run that reaches the maximum.
  const double best = *std::max_element(gain.begin(), gain.end());
  const double tied = 1e-9 * std::max(best, 1e-30);
  std::size_t runStart = 0, bestStart = 0, bestLength = 0;
  for (std::size_t b = 0; b <= blocks; ++b) {
    if (gain[b] < best - tied) {
      runStart = b + 1;
      continue;
    }
    if (b + 1 - runStart > bestLength) {
      bestStart = runStart;
      bestLength = b + 1 - runStart;
    }
  }
  const std::size_t at = (bestStart + (bestLength - 1) / 2) * block;
  // The tone's phase at either side from the keying next to the step: at the old tone before
  // it, at the new one after it, each read over a few characters' elements at most (a tone a
  // hertz off turns a third of a cycle over the span from its middle).
  constexpr double kPhaseSeconds = 0.15;
  const auto span = static_cast<std::size_t>(kPhaseSeconds * sampleRate);
  std::complex<double> before{}, after{};
  const std::size_t start = at > span ? at - span : 0;
  std::complex<double> phasor = std::polar(1.0, -wOld * static_cast<double>(start));
  for (std::size_t i = start; i < at; ++i, phasor *= stepOld)
    before += std::complex<double>(samples[i].real(), samples[i].imag()) * phasor;
  phasor = std::polar(1.0, -wNew * static_cast<double>(at));
  for (std::size_t i = at; i < std::min(count, at + span); ++i, phasor *= stepNew)
    after += std::complex<double>(samples[i].real(), samples[i].imag()) * phasor;
  if (std::norm(before) == 0 || std::norm(after) == 0) return {at, 0.0};
  const double turn = std::arg(after) - std::arg(before) - (wOld - wNew) * static_cast<double>(at);
  return {at, std::remainder(turn, 2 * std::numbers::pi)};
}

KeyingClassifier::KeyingClassifier(double channelRate) {
  blockSamples_ = std::max(1, static_cast<int>(std::lround(channelRate * kBlockSeconds)));
  blocks_.assign(static_cast<std::size_t>(kClassifyWindowSeconds / kBlockSeconds), 0.0f);
  noise_.assign(blocks_.size(), 0.0f);
}

void KeyingClassifier::Add(const std::vector<std::complex<float>>& clean, double noise) {
  for (const auto& v : clean) {
    sum_ += std::norm(v);
    noiseSum_ += noise;
    if (++fill_ < blockSamples_) continue;
    blocks_[head_] = static_cast<float>(sum_ / blockSamples_);
    noise_[head_] = static_cast<float>(noiseSum_ / blockSamples_);
    head_ = (head_ + 1) % blocks_.size();
    count_ = std::min(count_ + 1, blocks_.size());
    fill_ = 0;
    sum_ = 0;
    noiseSum_ = 0;
  }
}

double KeyingClassifier::LoudOverNoise() const {
  if (count_ == 0) return 0;
  std::vector<float> b(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(count_));
  const auto n = static_cast<std::size_t>(kLoudQuantile * static_cast<double>(b.size() - 1));
  std::nth_element(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), b.end());
  double noise = 0;
  for (std::size_t i = 0; i < count_; ++i) noise += noise_[i];
  noise /= static_cast<double>(count_);
  return noise > 0 ? b[n] / noise : 1e9;
}

bool KeyingClassifier::Quiet() const {
  if (count_ == 0) return false;
  return LoudOverNoise() < kQuietLoudOverNoise;
}

bool KeyingClassifier::Known() const {
  return static_cast<double>(count_) * kBlockSeconds >= kClassifyAfterSeconds;
}

bool KeyingClassifier::Steady() const {
  if (!Known()) return false;
  std::vector<float> b(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(count_));
  // The quantiles in rising order, the second looked for only past the first (nth_element
  // left nothing smaller after it).
  std::size_t past = 0;
  const auto at = [&](double q) {
    const auto n = static_cast<std::size_t>(q * static_cast<double>(b.size() - 1));
    std::nth_element(b.begin() + static_cast<std::ptrdiff_t>(past),
                     b.begin() + static_cast<std::ptrdiff_t>(n), b.end());
    past = n;
    return double(b[n]);
  };
  const double quiet = at(0.1), loud = at(0.9);
  return loud > 0 && quiet > kSteadyQuantileRatio * loud;
}

void ChannelAudio::Convert(const std::complex<float>* channel, std::size_t count,
                           std::vector<float>& audio) {
  for (std::size_t n = 0; n < count; ++n) {
    const std::complex<float> u = channel[n];
    for (int i = 1; i <= 8; ++i) {
      const std::complex<float> w = last_ + (u - last_) * (static_cast<float>(i) / 8.0f);
      // The tone at a quarter of the audio rate: its phasor is 1, j, -1, -j in turn.
      switch (at_++ & 3u) {
        case 0:
          audio.push_back(w.real());
          break;
        case 1:
          audio.push_back(-w.imag());
          break;
        case 2:
          audio.push_back(-w.real());
          break;
        default:
          audio.push_back(w.imag());
          break;
      }
    }
    last_ = u;
  }
}

}  // namespace kirav::audio
