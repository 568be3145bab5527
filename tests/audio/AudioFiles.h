#pragma once
// Recordings for the tests, written with libsndfile into a temporary folder.
#include <sndfile.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "CwSynth.h"

namespace kirav::test {

// Writes `samples` (one channel) in `format` with `channels` copies; returns false on failure.
inline bool WriteRecording(const std::filesystem::path& path, const std::vector<float>& samples,
                           int rate, int format, int channels = 1) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  // Noise peaks beyond full scale are clipped, as a sound card would.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  std::vector<float> frames;
  frames.reserve(samples.size() * static_cast<std::size_t>(channels));
  for (float s : samples)
    for (int c = 0; c < channels; ++c) frames.push_back(c == 0 ? s : s * 0.5f);
  const sf_count_t written =
      sf_writef_float(file, frames.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  return written == static_cast<sf_count_t>(samples.size());
}

// Two frames (modes 8 and 4) with chatter, at +15 dB in 500 Hz.
struct ShortPass {
  std::vector<std::string> frames;
  std::vector<float> samples;
};

inline ShortPass MakeShortPass(double rate) {
  std::mt19937 random(42);
  ShortPass pass;
  CwSignal signal;
  signal.text = "VVV\n";
  for (char mode : {'8', '4'}) {
    pass.frames.push_back(RandomFrame(mode, random));
    signal.text += pass.frames.back() + "\nVVV\n";
  }
  signal.wpm = 24;
  signal.snrDb = 15;
  signal.sampleRate = rate;
  pass.samples = SynthesizeCw(signal);
  return pass;
}

// The short pass (24 WPM, its tone 800 Hz) beside a steady carrier 10 dB stronger 80 Hz
// above it all along, halved to stay within full scale.
inline std::vector<float> BesideACarrier(std::vector<float> samples, double rate) {
  CwSignal carrier;
  carrier.text = "T";
  carrier.noise = false;
  carrier.toneHz = 880;
  carrier.amplitude = 0.25 * std::sqrt(10.0);
  carrier.leadSeconds = 0.5;
  carrier.sampleRate = rate;
  carrier.wpm = 24;
  carrier.dashDots = static_cast<double>(samples.size()) / rate / 0.05;  // a dot at 24 WPM
  MixInto(samples, SynthesizeCw(carrier));
  for (float& s : samples) s *= 0.5f;
  return samples;
}

// The keying of `signal` (0 to 1, its 5 ms edges) per sample.
inline std::vector<float> KeyingEnvelope(CwSignal signal) {
  signal.noise = false;
  signal.amplitude = 1;
  signal.phase = CwSignal::Phase::Continuous;
  signal.toneHz = signal.sampleRate / 4;  // the tone's samples are 1, 0, -1, 0 times the key
  const std::vector<float> tone = SynthesizeCw(signal);
  std::vector<float> key(tone.size());
  for (std::size_t i = 0; i < tone.size(); ++i)
    key[i] = std::max(std::abs(tone[i]), i + 1 < tone.size() ? std::abs(tone[i + 1]) : 0.0f);
  return key;
}

// IQ samples of `signal`'s keying on a frequency that follows `hzAt` (seconds to Hz), with
// complex white noise at its signal-to-noise ratio in 500 Hz (`signal.noise` false: none).
inline std::vector<std::complex<float>> KeyedIq(const CwSignal& signal,
                                                const std::function<double(double)>& hzAt) {
  const std::vector<float> key = KeyingEnvelope(signal);
  const double rate = signal.sampleRate;
  const double amplitude = 0.25;
  const double sigma =
      signal.noise
          ? amplitude * std::sqrt(rate / 500 / std::pow(10, signal.snrDb / 10)) / std::sqrt(2.0)
          : 0.0;
  std::mt19937 random(signal.seed);
  std::normal_distribution<double> gauss(0, 1);
  std::vector<std::complex<float>> out(key.size());
  double phase = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    phase += 2 * std::numbers::pi * hzAt(static_cast<double>(i) / rate) / rate;
    const auto x = std::polar(amplitude * key[i], phase) +
                   sigma * std::complex<double>(gauss(random), gauss(random));
    out[i] = std::complex<float>(x);
  }
  return out;
}

// A pass over a fixed frequency: the offset swings by 2 `amplitude` Hz around `middle` s,
// fastest there (amplitude / width Hz/s).
inline std::function<double(double)> DopplerCurve(double middle, double amplitude, double width) {
  return [=](double t) { return -amplitude * std::tanh((t - middle) / width); };
}

}  // namespace kirav::test
