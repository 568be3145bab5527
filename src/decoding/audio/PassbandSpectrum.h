#pragma once
// The short-time spectrum of a whole passband: power per frequency bin, a few times per
// window, for finding and following the narrow signals in it. Audio is taken as a complex
// signal with no imaginary part (only its positive frequencies are looked at); an IQ
// recording as it is, the frequencies either side of its centre.
#include <complex>
#include <cstddef>
#include <functional>
#include <vector>

namespace kirav::audio {

class PassbandSpectrum {
 public:
  // `power` is indexed by bin, bin k at frequency (k - Bins() / 2) * BinHz(); `seconds` is
  // the time of the window's centre from the first sample.
  using FrameSink = std::function<void(double seconds, const std::vector<float>& power)>;

  PassbandSpectrum(double sampleRate, FrameSink sink);
  ~PassbandSpectrum();
  PassbandSpectrum(const PassbandSpectrum&) = delete;
  PassbandSpectrum& operator=(const PassbandSpectrum&) = delete;

  void Push(const std::complex<float>* samples, std::size_t count);

  double BinHz() const { return binHz_; }
  int Bins() const { return size_; }
  double HopSeconds() const;
  // The bin nearest to a frequency (clamped to the spectrum).
  int BinOf(double hz) const;
  // Sum of the squared window: a bin's power for white noise of unit power per sample.
  double WindowPower() const { return windowPower_; }

 private:
  double rate_;
  int size_ = 0;
  int hop_ = 0;
  double binHz_ = 0;
  double windowPower_ = 0;
  std::vector<float> window_;
  std::vector<std::complex<float>> history_;  // the last window's samples, a ring
  std::size_t head_ = 0;
  std::size_t fill_ = 0;
  long long pushed_ = 0;
  int sinceHop_ = 0;
  std::vector<float> power_;
  FrameSink sink_;
  struct Fft;
  Fft* fft_ = nullptr;
  void Transform();
};

}  // namespace kirav::audio
