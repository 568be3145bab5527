#include "CwSynth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "decoding/BeaconFormat.h"
#include "decoding/audio/MorseCode.h"

namespace kirav::test {

namespace {

// One run of the keying: key down or up, its length in dots and a pause in seconds after it.
struct Run {
  bool down = false;
  double dots = 0;
  double pauseSeconds = 0;
};

// The keying as runs; per line of the text and per keyed character, the index of its first
// key-down and of the run after its last one.
struct Keying {
  std::vector<Run> runs;
  std::vector<std::size_t> lineStarts, lineEnds;
  std::vector<std::size_t> characterStarts, characterEnds;
};

Keying KeyingOfText(const CwSignal& s) {
  Keying k;
  bool inCharacterRun = false;
  bool lineOpen = false;
  // Each element is followed by a one-dot gap; letter, word and line gaps lengthen it.
  constexpr double kElementGapDots = 1;
  for (char c : s.text) {
    if (c == '\n') {
      if (!lineOpen) k.lineStarts.push_back(k.runs.size());
      k.lineEnds.push_back(k.runs.empty() ? 0 : k.runs.size() - 1);
      lineOpen = false;
    }
    if (c == ' ' || c == '\n') {
      if (!k.runs.empty()) {
        k.runs.back().dots += (c == ' ' ? s.wordGapDots : s.lineGapDots) - kElementGapDots;
        if (c == '\n') k.runs.back().pauseSeconds += s.pauseSeconds;
      }
      inCharacterRun = false;
      continue;
    }
    const std::string_view pattern = audio::MorsePattern(c);
    if (pattern.empty()) continue;
    if (inCharacterRun) k.runs.back().dots += s.letterGapDots - kElementGapDots;
    if (!lineOpen) k.lineStarts.push_back(k.runs.size());
    lineOpen = true;
    k.characterStarts.push_back(k.runs.size());
    for (char e : pattern) {
      k.runs.push_back({true, e == '-' ? s.dashDots : 1.0});
      k.runs.push_back({false, kElementGapDots});
    }
    k.characterEnds.push_back(k.runs.size() - 1);
    inCharacterRun = true;
  }
  if (lineOpen) k.lineEnds.push_back(k.runs.size() - 1);
  return k;
}

// Where each run starts, in seconds, with the unit changing linearly over the keying, the
// keyer's weight and jitter applied; the last entry is where the keying ends.
std::vector<double> RunStarts(const CwSignal& s, const Keying& k) {
  double totalUnits = 0;
  for (const Run& r : k.runs) totalUnits += r.dots;
  const double unit0 = 1.2 / s.wpm;
  // No run shrinks below this under weight and jitter: a keyer never sends nothing.
  constexpr double kShortestRunDots = 0.25;
  std::mt19937 jitterRandom(s.seed + 2);
  std::normal_distribution<double> jitter(0, s.jitterDots > 0 ? s.jitterDots : 1);
  std::vector<double> starts{s.leadSeconds};
  double units = 0;
  for (std::size_t i = 0; i < k.runs.size(); ++i) {
    const Run& r = k.runs[i];
    const double unit = unit0 * (1 + s.speedDrift * units / std::max(1.0, totalUnits));
    double length = r.dots;
    if (s.weightDots != 0) length += r.down ? s.weightDots : i > 0 ? -s.weightDots : 0;
    if (s.jitterDots > 0) length += jitter(jitterRandom);
    if (s.weightDots != 0 || s.jitterDots > 0) length = std::max(kShortestRunDots, length);
    starts.push_back(starts.back() + length * unit + r.pauseSeconds);
    units += length;
  }
  return starts;
}

// Complex gain of Rayleigh fading on a grid of `step` seconds: a sum of paths with random
// Doppler shifts up to the spread and random phases, mean power 1.
std::vector<std::complex<double>> RayleighGains(const CwSignal& s, double seconds, double step) {
  // Enough paths that the sum's amplitude follows Rayleigh's law closely.
  constexpr int kPaths = 32;
  std::mt19937 random(s.seed + 3);
  std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
  std::vector<double> shifts, phases;
  for (int p = 0; p < kPaths; ++p) {
    shifts.push_back(2 * std::numbers::pi * s.rayleighDopplerHz * std::cos(angle(random)));
    phases.push_back(angle(random));
  }
  std::vector<std::complex<double>> gains;
  const auto points = static_cast<std::size_t>(std::ceil(seconds / step)) + 2;
  for (std::size_t i = 0; i < points; ++i) {
    const double t = static_cast<double>(i) * step;
    std::complex<double> h = 0;
    for (int p = 0; p < kPaths; ++p) h += std::polar(1.0, shifts[p] * t + phases[p]);
    gains.push_back(h / std::sqrt(double{kPaths}));
  }
  return gains;
}

}  // namespace

double DopplerShiftHz(const CwSignal::DopplerPass& pass, double seconds) {
  if (pass.carrierHz <= 0) return 0;
  // WGS 84's equatorial radius and the Earth's gravitational parameter, km and km^3/s^2.
  constexpr double kEarthRadiusKm = 6378.137;
  constexpr double kEarthMuKm3PerS2 = 398600.4418;
  constexpr double kLightKmPerS = 299792.458;
  const double r = kEarthRadiusKm + pass.altitudeKm;
  const double omega = std::sqrt(kEarthMuKm3PerS2 / (r * r * r));
  // The angle at the Earth's centre between the station and the orbit's plane that gives the
  // pass its highest elevation: elevation falls as the angle grows, so halve the interval.
  const double highest = pass.maxElevationDegrees * std::numbers::pi / 180;
  double lo = 0, hi = std::acos(kEarthRadiusKm / r);
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    const double elevation = std::atan2(r * std::cos(mid) - kEarthRadiusKm, r * std::sin(mid));
    (elevation > highest ? lo : hi) = mid;
  }
  const double cosBeta = std::cos((lo + hi) / 2);
  const double theta = omega * (seconds - pass.closestSeconds);
  const double range = std::sqrt(r * r + kEarthRadiusKm * kEarthRadiusKm -
                                 2 * r * kEarthRadiusKm * cosBeta * std::cos(theta));
  const double rangeRate = r * kEarthRadiusKm * cosBeta * std::sin(theta) * omega / range;
  return -pass.carrierHz * rangeRate / kLightKmPerS;
}

std::vector<LineSpan> LineSpans(const CwSignal& s) {
  const Keying k = KeyingOfText(s);
  const std::vector<double> starts = RunStarts(s, k);
  std::vector<LineSpan> spans;
  for (std::size_t i = 0; i < k.lineEnds.size(); ++i)
    spans.push_back({starts[k.lineStarts[i]], starts[k.lineEnds[i]]});
  return spans;
}

std::vector<LineSpan> CharacterSpans(const CwSignal& s) {
  const Keying k = KeyingOfText(s);
  const std::vector<double> starts = RunStarts(s, k);
  std::vector<LineSpan> spans;
  for (std::size_t i = 0; i < k.characterStarts.size(); ++i)
    spans.push_back({starts[k.characterStarts[i]], starts[k.characterEnds[i]]});
  return spans;
}

double FadeGain(const CwSignal& s, double seconds) {
  double gain = 1;
  if (s.fadeDepthDb > 0) {
    const double depth = std::pow(10, -s.fadeDepthDb / 20);
    const double f = 0.5 + 0.5 * std::cos(2 * std::numbers::pi * seconds / s.fadePeriodSeconds);
    gain = depth + (1 - depth) * f;
  }
  if (s.spinNullDepthDb > 0 && s.spinPeriodSeconds > 0) {
    const double depth = std::pow(10, -s.spinNullDepthDb / 20);
    const double turn = std::numbers::pi * (seconds - s.spinFirstNullSeconds) / s.spinPeriodSeconds;
    gain *= depth + (1 - depth) * std::abs(std::sin(turn));
  }
  return gain;
}

std::vector<float> SynthesizeCw(const CwSignal& s) {
  const Keying k = KeyingOfText(s);
  const std::vector<double> starts = RunStarts(s, k);
  const double rate = s.sampleRate;
  double totalUnits = 0, pauses = 0;
  for (const Run& r : k.runs) {
    totalUnits += r.dots;
    pauses += r.pauseSeconds;
  }
  double keyedSeconds = totalUnits * 1.2 / s.wpm * (1 + s.speedDrift / 2) + pauses;
  if (s.jitterDots > 0 || s.weightDots != 0)
    keyedSeconds = std::max(keyedSeconds, starts.back() - s.leadSeconds);
  const auto total =
      static_cast<std::size_t>((s.leadSeconds + keyedSeconds + s.tailSeconds) * rate);
  std::vector<float> key(total, 0.0f);
  for (std::size_t r = 0; r < k.runs.size(); ++r) {
    if (!k.runs[r].down) continue;
    const auto a = std::min(total, static_cast<std::size_t>(starts[r] * rate));
    const auto b = std::min(total, static_cast<std::size_t>(starts[r + 1] * rate));
    std::fill(key.begin() + static_cast<long>(a), key.begin() + static_cast<long>(b), 1.0f);
  }
  // Edges of 5 ms: a moving average of the key.
  const auto ramp = std::max<std::size_t>(1, static_cast<std::size_t>(0.005 * rate));
  const bool iq = s.complexBaseband;
  std::vector<float> out(iq ? 2 * total : total);
  double acc = 0;
  std::mt19937 random(s.seed);
  std::normal_distribution<double> gauss(0, 1);
  const double snr = std::pow(10, s.snrDb / 10);
  // Noise power in 500 Hz against the key-down tone's power: a real tone carries half its
  // amplitude squared over half the rate, a complex one all of it over the whole rate, the
  // noise split between I and Q.
  const double sigma = s.complexBaseband
                           ? std::sqrt(s.amplitude * s.amplitude / snr * rate / 500 / 2)
                           : std::sqrt(s.amplitude * s.amplitude / 2 / snr * (rate / 2) / 500);
  double phase = 0;
  std::mt19937 phases(s.seed + 1);
  std::uniform_real_distribution<double> anyPhase(0, 2 * std::numbers::pi);
  // Rayleigh fading changes slowly beside the tone: a grid of a few milliseconds, interpolated.
  constexpr double kRayleighStepSeconds = 0.002;
  const double seconds = static_cast<double>(total) / rate;
  const std::vector<std::complex<double>> rayleigh =
      s.rayleighDopplerHz > 0 ? RayleighGains(s, seconds, kRayleighStepSeconds)
                              : std::vector<std::complex<double>>{};
  const bool fades = s.fadeDepthDb > 0 || s.spinNullDepthDb > 0;
  for (std::size_t i = 0; i < total; ++i) {
    acc += key[i];
    if (i >= ramp) acc -= key[i - ramp];
    if (key[i] > 0 && (i == 0 || key[i - 1] == 0)) {
      if (s.phase == CwSignal::Phase::Restarted) phase = 0;
      if (s.phase == CwSignal::Phase::Random) phase = anyPhase(phases);
    }
    const double t = static_cast<double>(i) / rate;
    double tone = s.toneHz + s.toneDriftHz * t / seconds;
    if (s.toneDriftHzPerSecond != 0) tone += s.toneDriftHzPerSecond * t;
    for (const CwSignal::ToneStep& step : s.toneSteps)
      if (t >= step.atSeconds) tone += step.byHz;
    tone += DopplerShiftHz(s.doppler, t);
    phase += 2 * std::numbers::pi * tone / rate;
    if (phase > 2 * std::numbers::pi) phase -= 2 * std::numbers::pi;
    if (phase < 0) phase += 2 * std::numbers::pi;
    const double gain = fades ? FadeGain(s, t) : 1;
    const double envelope = s.amplitude * gain * (acc / static_cast<double>(ramp));
    // The audio is the imaginary part of the complex tone (the Rayleigh gain applied).
    std::complex<double> h = 1;
    if (!rayleigh.empty()) {
      const double at = t / kRayleighStepSeconds;
      const auto j = static_cast<std::size_t>(at);
      h = rayleigh[j] + (rayleigh[j + 1] - rayleigh[j]) * (at - static_cast<double>(j));
    }
    const double c = std::cos(phase), sn = std::sin(phase);
    if (iq) {
      double re = envelope * (h.real() * c - h.imag() * sn);
      double im = envelope * (h.real() * sn + h.imag() * c);
      if (s.noise) {
        re += sigma * gauss(random);
        im += sigma * gauss(random);
      }
      out[2 * i] = static_cast<float>(re);
      out[2 * i + 1] = static_cast<float>(im);
    } else {
      double audio = rayleigh.empty() ? envelope * sn : envelope * (h.real() * sn + h.imag() * c);
      if (s.noise) audio += sigma * gauss(random);
      out[i] = static_cast<float>(audio);
    }
  }
  return out;
}

void MixInto(std::vector<float>& samples, const std::vector<float>& other) {
  if (other.size() > samples.size()) samples.resize(other.size(), 0.0f);
  for (std::size_t i = 0; i < other.size(); ++i) samples[i] += other[i];
}

std::string RandomFrame(char mode, std::mt19937& random, FrameBlanks blanks) {
  std::uniform_int_distribution<int> digit(0, static_cast<int>(kHexDigits.size()) - 1);
  // A mode without a layout is keyed as long as mode 8's frame, with its groups.
  const ModeLayout* layout = LayoutOfModeDigits('0', mode);
  if (layout == nullptr) layout = LayoutOfMode(8);
  std::string squeezed = std::string(kBeaconHeader) + '0' + mode;
  while (static_cast<int>(squeezed.size()) < layout->length)
    squeezed += kHexDigits[static_cast<std::size_t>(digit(random))];
  std::vector<bool> blankBefore(squeezed.size(), false);
  std::bernoulli_distribution coin(0.5);
  for (int place = 1; place < layout->length; ++place) {
    const auto at = static_cast<std::size_t>(place);
    switch (blanks) {
      case FrameBlanks::kGrouped:
        blankBefore[at] = GroupStartsAt(*layout, place);
        break;
      case FrameBlanks::kNone:
        break;
      case FrameBlanks::kEveryField:
        blankBefore[at] = BlankMayStandBefore(*layout, place);
        break;
      case FrameBlanks::kRandomFields:
        blankBefore[at] = BlankMayStandBefore(*layout, place) && coin(random);
        break;
    }
  }
  std::string frame;
  for (std::size_t i = 0; i < squeezed.size(); ++i) {
    if (blankBefore[i]) frame += ' ';
    frame += squeezed[i];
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
