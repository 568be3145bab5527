// kirav_cw_synth: synthesized beacon passes as WAV files, for the listening run and the audio
// corpus.
//
// kirav_cw_synth OUT.wav [SEED]
//   Chatter and two frames of mode 8 (30 WPM, 800 Hz, 20 dB in 500 Hz, 44.1 kHz, 16-bit mono);
//   prints, per frame, where its first keyed element starts and its last one ends (seconds)
//   and its text:
//     frame 3.120 31.420 QZ7KTRKIRAV 08 ...
//
// kirav_cw_synth --out OUT.wav [OPTION...]   a pass as asked, 32-bit float mono
// kirav_cw_synth --text-only OUT.txt [OPTION...]   only the text the pass would key, a line
//   per line of keying (chatter, frames); for other keyers
// kirav_cw_synth --noise-onto IN.wav --out OUT.wav --snr DB [--seed N]   white noise added to
//   another keyer's clean audio, the key-down amplitude taken from its peak
// Both print the frame lines as above, then "length SECONDS"; with --nulls, also per frame
// "nulls MASK": '*' under each character (blanks left out) keyed while the fading held the
// tone 10 dB or more below its key-down level.
//
// Options (defaults in brackets):
//   --seed N [1]             the frames' digits, the noise and every random choice
//   --frames "2 4 8" ["8 8"]  the modes of the frames, in order
//   --blanks grouped|none|every|random [grouped]   where each frame has its blanks
//   --chatter TEXT ["VVV DE QB8XR"]   a line of its own before the first frame and after each
//   --before TEXT [""]       keyed on the frame's line right before its header, a word gap
//                            apart ("DE QZ7KTR")
//   --time HEX8:STEP         satellite times counting up from HEX8 by STEP seconds per frame
//                            (random times when not given)
//   --wpm W [20] --tone HZ [800] --rate HZ [8000] --snr DB [100] --no-noise
//   --letter-gap DOTS [3] --word-gap DOTS [7] --line-gap DOTS [20] --dash DOTS [3]
//   --weight DOTS [0] --jitter DOTS [0] --pause SECONDS [0]   (added to every line gap)
//   --drift HZ_PER_SECOND [0] --step SECONDS:HZ (repeatable)
//   --spin DEPTH_DB:PERIOD_S:FIRST_NULL_S --rayleigh DOPPLER_HZ
//   --phase continuous|restarted|random [continuous] --lead SECONDS [2] --tail SECONDS [2]
//   --iq                     an IQ recording (32-bit float stereo WAV, I left, Q right): the
//                            tone is an offset from its centre, negative allowed
//   --doppler MHZ:ALT_KM:MAX_ELEVATION_DEG:CLOSEST_S   the Doppler shift of a pass recorded
//                            at a fixed frequency, the satellite nearest CLOSEST_S seconds in
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "CwSynth.h"
#include "decoding/audio/MorseCode.h"

namespace {

using kirav::test::CwSignal;

bool WriteWav(const char* path, const std::vector<float>& samples, int rate, int format,
              int channels = 1) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | format;
  SNDFILE* file = sf_open(path, SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "kirav_cw_synth: %s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  const auto count = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
  const bool whole = sf_writef_float(file, samples.data(), count) == count;
  sf_close(file);
  if (!whole) std::fprintf(stderr, "kirav_cw_synth: %s: cannot write it whole\n", path);
  return whole;
}

// Today's listening pass: kept as it was, the listening run compares against it.
int ListeningPass(const char* out, std::uint32_t seed) {
  std::mt19937 random(seed);
  CwSignal signal;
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
  if (!WriteWav(out, samples, 44100, SF_FORMAT_PCM_16)) return 1;
  // Lines of the text: chatter, frame, chatter, frame, chatter.
  const std::vector<kirav::test::LineSpan> spans = kirav::test::LineSpans(signal);
  for (std::size_t i = 0; i < frames.size(); ++i)
    std::printf("frame %.3f %.3f %s\n", spans[1 + 2 * i].start, spans[1 + 2 * i].end,
                frames[i].c_str());
  std::printf("length %.3f\n", static_cast<double>(samples.size()) / signal.sampleRate);
  return 0;
}

// Whether the synthesizer keys the character (others are left out of the keying).
bool Keyed(char c) { return !kirav::audio::MorsePattern(c).empty(); }

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr,
               "kirav_cw_synth: %s\nusage: kirav_cw_synth OUT.wav [SEED]\n"
               "       kirav_cw_synth --out OUT.wav|--text-only OUT.txt [OPTION...]\n"
               "       kirav_cw_synth --noise-onto IN.wav --out OUT.wav --snr DB [--seed N]\n"
               "(options: see the head of CwSynthMain.cpp)\n",
               why.c_str());
  std::exit(2);
}

double Number(std::string_view option, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value))
    Usage(std::string(option) + ": not a number: " + text);
  return value;
}

// "A:B" or "A:B:C" as numbers.
std::vector<double> Numbers(std::string_view option, const std::string& text) {
  std::vector<double> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t colon = text.find(':', at);
    out.push_back(Number(option, text.substr(at, colon - at)));
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return out;
}

// Sets the frame's satellite time (its characters 14 to 21, blanks not counted).
void SetTime(std::string& frame, unsigned long time) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08lX", time & 0xFFFFFFFFUL);
  // Where the time starts: after the header (11 characters) and the mode (2).
  constexpr int kTimeFirst = 13;
  constexpr int kTimeWidth = 8;
  int seen = 0;
  for (char& c : frame) {
    if (c == ' ') continue;
    if (seen >= kTimeFirst && seen < kTimeFirst + kTimeWidth) c = hex[seen - kTimeFirst];
    ++seen;
  }
}

// Adds white noise at the asked level in 500 Hz to another keyer's clean audio.
int NoiseOnto(const std::string& in, const std::string& out, double snrDb, std::uint32_t seed) {
  SF_INFO info{};
  SNDFILE* file = sf_open(in.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "kirav_cw_synth: %s: %s\n", in.c_str(), sf_strerror(nullptr));
    return 1;
  }
  std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  std::vector<float> samples(static_cast<std::size_t>(info.frames));
  float peak = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = frames[i * static_cast<std::size_t>(info.channels)];
    peak = std::max(peak, std::abs(samples[i]));
  }
  // The same scale as the synthesizer's own passes: key-down amplitude 0.25.
  constexpr double kAmplitude = 0.25;
  const double scale = peak > 0 ? kAmplitude / peak : 1;
  const double rate = info.samplerate;
  const double sigma =
      std::sqrt(kAmplitude * kAmplitude / 2 / std::pow(10, snrDb / 10) * (rate / 2) / 500);
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0, sigma);
  for (float& s : samples) s = static_cast<float>(s * scale + gauss(random));
  if (!WriteWav(out.c_str(), samples, info.samplerate, SF_FORMAT_FLOAT)) return 1;
  std::printf("length %.3f\n", static_cast<double>(samples.size()) / rate);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Usage("nothing to do");
  if (argv[1][0] != '-')
    return ListeningPass(
        argv[1], static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1));

  CwSignal signal;
  std::string out, textOnly, noiseOnto, frameModes = "8 8", chatter = "VVV DE QB8XR", before;
  kirav::test::FrameBlanks blanks = kirav::test::FrameBlanks::kGrouped;
  bool times = false, nulls = false;
  unsigned long time0 = 0;
  double timeStep = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--no-noise") {
      signal.noise = false;
      continue;
    }
    if (option == "--nulls") {
      nulls = true;
      continue;
    }
    if (option == "--iq") {
      signal.complexBaseband = true;
      continue;
    }
    if (i + 1 >= argc) Usage(std::string(option) + " wants a value");
    const std::string value = argv[++i];
    if (option == "--out")
      out = value;
    else if (option == "--text-only")
      textOnly = value;
    else if (option == "--noise-onto")
      noiseOnto = value;
    else if (option == "--seed")
      signal.seed = static_cast<std::uint32_t>(Number(option, value));
    else if (option == "--frames")
      frameModes = value;
    else if (option == "--chatter")
      chatter = value;
    else if (option == "--before")
      before = value;
    else if (option == "--blanks") {
      if (value == "grouped")
        blanks = kirav::test::FrameBlanks::kGrouped;
      else if (value == "none")
        blanks = kirav::test::FrameBlanks::kNone;
      else if (value == "every")
        blanks = kirav::test::FrameBlanks::kEveryField;
      else if (value == "random")
        blanks = kirav::test::FrameBlanks::kRandomFields;
      else
        Usage("--blanks: grouped, none, every or random");
    } else if (option == "--time") {
      const std::size_t colon = value.find(':');
      if (colon == std::string::npos) Usage("--time: HEX8:STEP");
      time0 = std::strtoul(value.substr(0, colon).c_str(), nullptr, 16);
      timeStep = Number(option, value.substr(colon + 1));
      times = true;
    } else if (option == "--wpm")
      signal.wpm = Number(option, value);
    else if (option == "--tone")
      signal.toneHz = Number(option, value);
    else if (option == "--rate")
      signal.sampleRate = Number(option, value);
    else if (option == "--snr")
      signal.snrDb = Number(option, value);
    else if (option == "--letter-gap")
      signal.letterGapDots = Number(option, value);
    else if (option == "--word-gap")
      signal.wordGapDots = Number(option, value);
    else if (option == "--line-gap")
      signal.lineGapDots = Number(option, value);
    else if (option == "--dash")
      signal.dashDots = Number(option, value);
    else if (option == "--weight")
      signal.weightDots = Number(option, value);
    else if (option == "--jitter")
      signal.jitterDots = Number(option, value);
    else if (option == "--pause")
      signal.pauseSeconds = Number(option, value);
    else if (option == "--drift")
      signal.toneDriftHzPerSecond = Number(option, value);
    else if (option == "--step") {
      const std::vector<double> step = Numbers(option, value);
      if (step.size() != 2) Usage("--step: SECONDS:HZ");
      signal.toneSteps.push_back({step[0], step[1]});
    } else if (option == "--spin") {
      const std::vector<double> spin = Numbers(option, value);
      if (spin.size() != 3) Usage("--spin: DEPTH_DB:PERIOD_S:FIRST_NULL_S");
      signal.spinNullDepthDb = spin[0];
      signal.spinPeriodSeconds = spin[1];
      signal.spinFirstNullSeconds = spin[2];
    } else if (option == "--doppler") {
      const std::vector<double> pass = Numbers(option, value);
      if (pass.size() != 4 || pass[0] <= 0 || pass[1] < 150 || pass[1] > 2000 || pass[2] <= 0 ||
          pass[2] > 90)
        Usage(
            "--doppler: MHZ:ALT_KM:MAX_ELEVATION_DEG:CLOSEST_S (altitude 150 to 2000 km, "
            "elevation above 0 to 90)");
      signal.doppler = {pass[0] * 1e6, pass[1], pass[2], pass[3]};
    } else if (option == "--rayleigh")
      signal.rayleighDopplerHz = Number(option, value);
    else if (option == "--phase") {
      if (value == "continuous")
        signal.phase = CwSignal::Phase::Continuous;
      else if (value == "restarted")
        signal.phase = CwSignal::Phase::Restarted;
      else if (value == "random")
        signal.phase = CwSignal::Phase::Random;
      else
        Usage("--phase: continuous, restarted or random");
    } else if (option == "--lead")
      signal.leadSeconds = Number(option, value);
    else if (option == "--tail")
      signal.tailSeconds = Number(option, value);
    else
      Usage("unknown option " + std::string(option));
  }
  if (!noiseOnto.empty()) {
    if (out.empty()) Usage("--noise-onto wants --out");
    return NoiseOnto(noiseOnto, out, signal.snrDb, signal.seed);
  }
  if (out.empty() == textOnly.empty()) Usage("give one of --out and --text-only");
  if (signal.wpm < 5 || signal.wpm > 60) Usage("--wpm: 5 to 60");
  if (signal.sampleRate < 4000 || signal.sampleRate > 192000) Usage("--rate: 4000 to 192000");

  // The text: chatter, then each frame (after its lead-in) and chatter again.
  std::mt19937 random(signal.seed);
  std::vector<std::string> frames;
  std::vector<std::size_t> frameLines;  // which line of the text each frame stands on
  std::vector<std::string> lines;
  if (!chatter.empty()) lines.push_back(chatter);
  for (char mode : frameModes) {
    if (mode == ' ') continue;
    std::string frame = kirav::test::RandomFrame(mode, random, blanks);
    if (times)
      SetTime(frame, time0 + static_cast<unsigned long>(
                                 std::lround(timeStep * static_cast<double>(frames.size()))));
    frames.push_back(frame);
    frameLines.push_back(lines.size());
    lines.push_back(before.empty() ? frame : before + " " + frame);
    if (!chatter.empty()) lines.push_back(chatter);
  }
  for (const std::string& line : lines) signal.text += line + "\n";

  if (!textOnly.empty()) {
    std::FILE* file = std::fopen(textOnly.c_str(), "w");
    if (file == nullptr || std::fputs(signal.text.c_str(), file) < 0 || std::fclose(file) != 0) {
      std::fprintf(stderr, "kirav_cw_synth: %s: cannot write it\n", textOnly.c_str());
      return 1;
    }
    for (const std::string& frame : frames) std::printf("frame 0 0 %s\n", frame.c_str());
    return 0;
  }

  const std::vector<float> samples = kirav::test::SynthesizeCw(signal);
  const int channels = signal.complexBaseband ? 2 : 1;
  if (!WriteWav(out.c_str(), samples, static_cast<int>(signal.sampleRate), SF_FORMAT_FLOAT,
                channels))
    return 1;
  const std::vector<kirav::test::LineSpan> spans = kirav::test::LineSpans(signal);
  const std::vector<kirav::test::LineSpan> characters = kirav::test::CharacterSpans(signal);
  // The index of each line's first keyed character.
  std::vector<std::size_t> firstCharacter;
  std::size_t keyed = 0;
  for (const std::string& line : lines) {
    firstCharacter.push_back(keyed);
    for (char c : line) keyed += Keyed(c);
  }
  // A character is in a null when the fading held the tone 10 dB or more down while it was
  // keyed: at its start, middle or end.
  constexpr double kNullGain = 0.316;  // 10 dB below key-down
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const std::size_t line = frameLines[f];
    std::printf("frame %.3f %.3f %s\n", spans[line].start, spans[line].end, frames[f].c_str());
    if (!nulls) continue;
    std::string mask;
    std::size_t c = firstCharacter[line];
    for (char ch : before) c += Keyed(ch);
    for (char ch : frames[f]) {
      if (ch == ' ') continue;
      const kirav::test::LineSpan span = characters.at(c++);
      double lowest = 1;
      for (double t : {span.start, (span.start + span.end) / 2, span.end})
        lowest = std::min(lowest, kirav::test::FadeGain(signal, t));
      mask += lowest <= kNullGain ? '*' : '.';
    }
    std::printf("nulls %s\n", mask.c_str());
  }
  std::printf("length %.3f\n", static_cast<double>(samples.size()) / channels / signal.sampleRate);
  return 0;
}
