#pragma once
// Finds the beacon's tone in the audio: a spectrum averaged over the last few seconds, and
// its strongest peak in the band a receiver puts CW in, taken when it stands well above the
// noise around it.
#include <fftw3.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace kirav::audio {

// Seconds, the time constant of the averaged spectrum: many elements of keying even at the
// slowest speed, and still a receiver retuned is followed within a few seconds.
inline constexpr double kSpectrumMemory = 4.0;

class ToneFinder {
 public:
  // `sampleRate` in Hz (8000 to 192000).
  explicit ToneFinder(double sampleRate);
  ~ToneFinder();
  ToneFinder(const ToneFinder&) = delete;
  ToneFinder& operator=(const ToneFinder&) = delete;

  // Takes the next sample. Each time a spectrum is complete, the tone in Hz when one stands
  // out; otherwise nothing.
  std::optional<double> Push(double x) {
    in_[fill_] = static_cast<float>(x) * window_[static_cast<std::size_t>(fill_)];
    if (++fill_ < size_) return std::nullopt;
    fill_ = 0;
    return Search();
  }

  // Samples per spectrum, and the width of its bins in Hz.
  int Size() const { return size_; }
  double BinHz() const { return rate_ / size_; }

 private:
  std::optional<double> Search();

  double rate_;
  int size_ = 256;
  float* in_ = nullptr;
  fftwf_complex* out_ = nullptr;
  fftwf_plan plan_ = nullptr;
  std::vector<float> window_;
  std::vector<double> average_;
  int fill_ = 0;
};

}  // namespace kirav::audio
