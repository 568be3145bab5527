#pragma once
// Recordings for the tests, written with libsndfile into a temporary folder.
#include <sndfile.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CwSynth.h"

namespace kirav::test {

// Writes `samples` (one channel) in `format` with `channels` copies; returns false on failure.
inline bool WriteRecording(const std::filesystem::path& path, const std::vector<float>& samples, int rate,
                           int format, int channels = 1) {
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
  const sf_count_t written = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(samples.size()));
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

}  // namespace kirav::test
