// kirav_cw_synth: a synthesized pass for the listening run, as a WAV file.
// Usage: kirav_cw_synth OUT.wav [SEED]
// Writes chatter and two frames of mode 8 (30 WPM, 800 Hz, 20 dB in 500 Hz, 44.1 kHz, 16-bit
// mono) and prints, per frame, where its first keyed element starts and its last one ends
// (seconds) and its text:
//   frame 3.120 31.420 QZ7KTRKIRAV 08 ...   (where its keying starts and ends)
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "CwSynth.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: kirav_cw_synth OUT.wav [SEED]\n", stderr);
    return 2;
  }
  const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1);
  std::mt19937 random(seed);
  kirav::test::CwSignal signal;
  signal.text = "VVV DE QB8XR\n";
  std::vector<std::string> frames;
  for (int i = 0; i < 2; ++i) {
    frames.push_back(kirav::test::RandomFrame('8', random));
    signal.text += frames.back() + "\nVVV\n";
  }
  signal.wpm = 30;
  signal.snrDb = 20;
  signal.sampleRate = 44100;
  signal.seed = seed;
  const std::vector<float> samples = kirav::test::SynthesizeCw(signal);
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "kirav_cw_synth: %s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  const bool whole =
      sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size())) ==
      static_cast<sf_count_t>(samples.size());
  sf_close(file);
  if (!whole) return 1;
  // Lines of the text: chatter, frame, chatter, frame, chatter.
  const std::vector<kirav::test::LineSpan> spans = kirav::test::LineSpans(signal);
  for (std::size_t i = 0; i < frames.size(); ++i)
    std::printf("frame %.3f %.3f %s\n", spans[1 + 2 * i].start, spans[1 + 2 * i].end,
                frames[i].c_str());
  std::printf("length %.3f\n", static_cast<double>(samples.size()) / signal.sampleRate);
  return 0;
}
