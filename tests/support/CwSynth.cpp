#include "CwSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "decoding/audio/MorseCode.h"

namespace kirav::test {

namespace {

// The keying as runs of units, key down or up; per line of the text, the index of its first
// key-down and of the run after its last one.
struct Keying {
  std::vector<std::pair<bool, double>> runs;
  std::vector<std::size_t> lineStarts, lineEnds;
};

Keying KeyingOfText(const CwSignal& s) {
  const std::string& text = s.text;
  Keying k;
  bool inCharacterRun = false;
  bool lineOpen = false;
  for (char c : text) {
    if (c == '\n') {
      if (!lineOpen) k.lineStarts.push_back(k.runs.size());
      k.lineEnds.push_back(k.runs.empty() ? 0 : k.runs.size() - 1);
      lineOpen = false;
    }
    if (c == ' ' || c == '\n') {
      // The run after the last element already holds one dot of the gap.
      if (!k.runs.empty()) k.runs.back().second += c == ' ' ? s.wordGapDots - 1 : 19;
      inCharacterRun = false;
      continue;
    }
    const std::string_view pattern = audio::MorsePattern(c);
    if (pattern.empty()) continue;
    if (inCharacterRun) k.runs.back().second += s.letterGapDots - 1;
    if (!lineOpen) k.lineStarts.push_back(k.runs.size());
    lineOpen = true;
    for (char e : pattern) {
      k.runs.emplace_back(true, e == '-' ? 3 : 1);
      k.runs.emplace_back(false, 1);
    }
    inCharacterRun = true;
  }
  if (lineOpen) k.lineEnds.push_back(k.runs.size() - 1);
  return k;
}

// Where each run starts, in seconds, with the unit changing linearly over the keying; the
// last entry is where the keying ends.
std::vector<double> RunStarts(const CwSignal& s, const Keying& k) {
  double totalUnits = 0;
  for (auto r : k.runs) totalUnits += r.second;
  const double unit0 = 1.2 / s.wpm;
  std::vector<double> starts{s.leadSeconds};
  double units = 0;
  for (auto [down, length] : k.runs) {
    const double unit = unit0 * (1 + s.speedDrift * units / std::max(1.0, totalUnits));
    starts.push_back(starts.back() + length * unit);
    units += length;
  }
  return starts;
}

}  // namespace

std::vector<LineSpan> LineSpans(const CwSignal& s) {
  const Keying k = KeyingOfText(s);
  const std::vector<double> starts = RunStarts(s, k);
  std::vector<LineSpan> spans;
  for (std::size_t i = 0; i < k.lineEnds.size(); ++i)
    spans.push_back({starts[k.lineStarts[i]], starts[k.lineEnds[i]]});
  return spans;
}

std::vector<float> SynthesizeCw(const CwSignal& s) {
  const Keying k = KeyingOfText(s);
  const std::vector<double> starts = RunStarts(s, k);
  const double rate = s.sampleRate;
  double totalUnits = 0;
  for (auto r : k.runs) totalUnits += r.second;
  const double keyedSeconds = totalUnits * 1.2 / s.wpm * (1 + s.speedDrift / 2);
  const auto total =
      static_cast<std::size_t>((s.leadSeconds + keyedSeconds + s.tailSeconds) * rate);
  std::vector<float> key(total, 0.0f);
  for (std::size_t r = 0; r < k.runs.size(); ++r) {
    if (!k.runs[r].first) continue;
    const auto a = static_cast<std::size_t>(starts[r] * rate);
    const auto b = std::min(total, static_cast<std::size_t>(starts[r + 1] * rate));
    std::fill(key.begin() + static_cast<long>(a), key.begin() + static_cast<long>(b), 1.0f);
  }
  // Edges of 5 ms: a moving average of the key.
  const auto ramp = std::max<std::size_t>(1, static_cast<std::size_t>(0.005 * rate));
  std::vector<float> out(total);
  double acc = 0;
  std::mt19937 random(s.seed);
  std::normal_distribution<double> gauss(0, 1);
  const double snr = std::pow(10, s.snrDb / 10);
  const double sigma = std::sqrt(s.amplitude * s.amplitude / 2 / snr * (rate / 2) / 500);
  double phase = 0;
  std::mt19937 phases(s.seed + 1);
  std::uniform_real_distribution<double> anyPhase(0, 2 * std::numbers::pi);
  for (std::size_t i = 0; i < total; ++i) {
    acc += key[i];
    if (i >= ramp) acc -= key[i - ramp];
    if (key[i] > 0 && (i == 0 || key[i - 1] == 0)) {
      if (s.phase == CwSignal::Phase::Restarted) phase = 0;
      if (s.phase == CwSignal::Phase::Random) phase = anyPhase(phases);
    }
    const double seconds = static_cast<double>(i) / rate;
    const double tone = s.toneHz + s.toneDriftHz * seconds / (static_cast<double>(total) / rate);
    phase += 2 * std::numbers::pi * tone / rate;
    if (phase > 2 * std::numbers::pi) phase -= 2 * std::numbers::pi;
    double gain = 1;
    if (s.fadeDepthDb > 0) {
      const double depth = std::pow(10, -s.fadeDepthDb / 20);
      const double f = 0.5 + 0.5 * std::cos(2 * std::numbers::pi * seconds / s.fadePeriodSeconds);
      gain = depth + (1 - depth) * f;
    }
    double v = s.amplitude * gain * (acc / static_cast<double>(ramp)) * std::sin(phase);
    if (s.noise) v += sigma * gauss(random);
    out[i] = static_cast<float>(v);
  }
  return out;
}

void MixInto(std::vector<float>& samples, const std::vector<float>& other) {
  if (other.size() > samples.size()) samples.resize(other.size(), 0.0f);
  for (std::size_t i = 0; i < other.size(); ++i) samples[i] += other[i];
}

std::string RandomFrame(char mode, std::mt19937& random) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::uniform_int_distribution<int> digit(0, 15);
  std::string frame = "QZ7KTRKIRAV 0";
  frame += mode;
  std::vector<int> groups = {8, 2, 10, 4};
  if (mode == '2') groups = {8, 2, 10, 4, 4, 4, 4, 4, 4};
  if (mode == '4') groups = {8, 2, 10, 4, 4, 4, 4};
  for (int g : groups) {
    frame += ' ';
    for (int i = 0; i < g; ++i) frame += kHex[digit(random)];
  }
  return frame;
}

std::string Squeezed(const std::string& frame) {
  std::string out;
  for (char c : frame)
    if (c != ' ') out += c;
  return out;
}

}  // namespace kirav::test
