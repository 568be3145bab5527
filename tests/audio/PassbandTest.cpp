// The passband front end against synthesized signals at known frequencies and drifts: the
// spectrum, the candidate tracker, the channel, and the passband decoder as a whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>
#include <set>

#include "AudioFiles.h"
#include "CwSynth.h"
#include "decoding/audio/CandidateTracker.h"
#include "decoding/audio/ChannelMixer.h"
#include "decoding/audio/PassbandDecoder.h"
#include "decoding/audio/PassbandSpectrum.h"

namespace kirav::audio {
namespace {

using Samples = std::vector<std::complex<float>>;
using test::CwSignal;

Samples AsComplex(const std::vector<float>& audio) {
  Samples out(audio.size());
  for (std::size_t i = 0; i < audio.size(); ++i) out[i] = {audio[i], 0.0f};
  return out;
}

// A clean keyed tone recorded as IQ the cheap way: 16-bit samples, Q the audio one sample
// late. That is in quadrature only for a tone at a quarter of the rate: elsewhere the tone's
// image at minus its frequency stands a few dB under it (8 dB for 2000 Hz at 16 kHz).
Samples DelayedQ(const std::vector<float>& audio) {
  const auto quantized = [](float v) { return std::round(v * 32767.0f) / 32767.0f; };
  Samples out(audio.size());
  for (std::size_t i = 0; i < audio.size(); ++i)
    out[i] = {quantized(audio[i]), i > 0 ? quantized(audio[i - 1]) : 0.0f};
  return out;
}

// The frequency of the strongest bin of each spectrum, and the mean power per bin.
struct SpectrumSeen {
  std::vector<double> peakHz;
  double meanPower = 0;
};

// Audio (`positiveOnly`) shows its tones either side of 0 Hz: only the positive side is looked at.
SpectrumSeen Spectra(double rate, const Samples& x, bool positiveOnly = false) {
  SpectrumSeen seen;
  double sum = 0;
  std::size_t count = 0;
  PassbandSpectrum* self = nullptr;
  PassbandSpectrum spectrum(rate, [&](double, const std::vector<float>& power) {
    const auto from = power.begin() + (positiveOnly ? self->Bins() / 2 : 0);
    const auto peak = std::max_element(from, power.end()) - power.begin();
    seen.peakHz.push_back((static_cast<double>(peak) - self->Bins() / 2) * self->BinHz());
    for (float p : power) sum += p;
    count += power.size();
  });
  self = &spectrum;
  spectrum.Push(x.data(), x.size());
  seen.meanPower = sum / static_cast<double>(count);
  return seen;
}

TEST(PassbandSpectrum, ShowsEachToneAtItsFrequency) {
  struct Case {
    double rate, hz;
    bool iq;
  };
  for (const Case c : {Case{8000, 700, false}, Case{44100, 2950, false}, Case{48000, -12345, true},
                       Case{57600, 20000, true}}) {
    Samples x(static_cast<std::size_t>(c.rate));
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double phase = 2 * std::numbers::pi * c.hz * static_cast<double>(i) / c.rate;
      x[i] = c.iq ? std::complex<float>(std::polar(0.5, phase))
                  : std::complex<float>(static_cast<float>(0.5 * std::cos(phase)), 0.0f);
    }
    const SpectrumSeen seen = Spectra(c.rate, x, !c.iq);
    ASSERT_FALSE(seen.peakHz.empty());
    for (double hz : seen.peakHz) EXPECT_NEAR(hz, c.hz, 8) << c.rate << " Hz, tone " << c.hz;
  }
}

TEST(PassbandSpectrum, WhiteNoiseGivesTheWindowPowerPerBin) {
  std::mt19937 random(3);
  std::normal_distribution<float> gauss(0, std::sqrt(0.5f));
  Samples x(80000);
  for (auto& v : x) v = {gauss(random), gauss(random)};  // unit power per sample
  PassbandSpectrum probe(16000, [](double, const std::vector<float>&) {});
  EXPECT_NEAR(Spectra(16000, x).meanPower / probe.WindowPower(), 1.0, 0.05);
}

// Runs the tracker over the samples; calls `at` after each spectrum.
void Track(double rate, bool iq, const Samples& x,
           const std::function<void(double, const CandidateTracker&)>& at) {
  PassbandSpectrum* spectrum = nullptr;
  CandidateTracker* tracker = nullptr;
  PassbandSpectrum s(rate, [&](double t, const std::vector<float>& power) {
    tracker->Update(t, power);
    at(t, *tracker);
  });
  spectrum = &s;
  TrackerSettings settings;
  settings.binHz = spectrum->BinHz();
  settings.hopSeconds = spectrum->HopSeconds();
  settings.bins = spectrum->Bins();
  settings.lowestHz = iq ? -0.45 * rate : 250;
  settings.highestHz = iq ? 0.45 * rate : 3050;
  settings.fastestDriftHzPerSecond = iq ? 250 : 8;
  settings.curvedDrift = iq;
  settings.mirrored = iq;
  settings.historySeconds = 8.5;  // as the decoder keeps it in audio
  CandidateTracker t(settings);
  tracker = &t;
  s.Push(x.data(), x.size());
}

TEST(CandidateTracker, FollowsKeyedSignalsThroughDriftStepsAndGaps) {
  struct Case {
    const char* name;
    double rate;
    bool iq;
    double snrDb;
    std::function<double(double)> hz;
  };
  const Case cases[] = {
      {"steady audio tone, 3 dB", 8000, false, 3, [](double) { return 700.0; }},
      {"audio drifting 5 Hz/s", 11025, false, 6, [](double t) { return 600 + 5 * t; }},
      {"audio stepping 300 Hz", 8000, false, 6, [](double t) { return t < 20 ? 1200.0 : 1500.0; }},
      {"IQ drifting 200 Hz/s", 16000, true, 6, [](double t) { return -6000 + 200 * t; }},
      {"IQ on a Doppler curve", 16000, true, 6, test::DopplerCurve(20, 2000, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CwSignal signal;
    signal.text = "VVV DE QB8XR QZ7KTRKIRAV 04 2FD22C63 C1 7E9FB727B4 9238 EC2B\nVVV";
    signal.wpm = 20;
    signal.sampleRate = c.rate;
    signal.snrDb = c.snrDb;
    signal.seed = 9;
    Samples x;
    if (c.iq) {
      x = test::KeyedIq(signal, c.hz);
    } else {
      // The synthesizer's tone plus its drift and steps, as the case asks.
      signal.toneHz = c.hz(0);
      signal.toneDriftHzPerSecond = c.hz(1) - c.hz(0);
      if (c.hz(21) - c.hz(19) > 100) signal.toneSteps = {{20, c.hz(21) - c.hz(19)}};
      x = AsComplex(test::SynthesizeCw(signal));
    }
    const double seconds = static_cast<double>(x.size()) / c.rate;
    int id = 0;
    double worst = 0;
    Track(c.rate, c.iq, x, [&](double t, const CandidateTracker& tracker) {
      std::vector<const Candidate*> confirmed;
      for (const Candidate& k : tracker.Candidates())
        if (k.confirmed) confirmed.push_back(&k);
      // Once it keys (from 2 s on), one candidate, always the same, on the signal within a few
      // Hz where the decoder mixes (a second after a step).
      if (t < 5 || t > seconds - 3 || (t > 20 && t < 21)) return;
      ASSERT_EQ(confirmed.size(), 1u) << "at " << t << " s";
      if (id == 0) id = confirmed[0]->id;
      EXPECT_EQ(confirmed[0]->id, id) << "at " << t << " s";
      // Where the decoder's channels mix, 2.5 s behind the tracker.
      const double error = std::abs(tracker.SmoothHzAt(id, t - 2.5, 1.0) - c.hz(t - 2.5));
      worst = std::max(worst, error);
    });
    EXPECT_NE(id, 0);
    EXPECT_LT(worst, 4.0);
  }
}

// A steady tone, weak, with pauses of several seconds between its lines (noise alone there):
// the channel is mixed down by one frequency all along, the tone's own, not by one that wanders
// after the noise's peaks in the pauses or tilts with the peaks' scatter while it keys.
TEST(CandidateTracker, HoldsASteadyToneStillThroughPauses) {
  for (const std::uint32_t seed : {3u, 4u}) {
    SCOPED_TRACE(seed);
    CwSignal signal;
    signal.text = "DE QZ7KTR\nQZ7KTRKIRAV 08 58B9A506 70 C4B6AF842D FA81\nDE QZ7KTR\nVVV";
    signal.wpm = 25;
    signal.toneHz = 1350;
    signal.sampleRate = 11025;
    signal.snrDb = 0;
    signal.pauseSeconds = 9;
    signal.seed = seed;
    const Samples x = AsComplex(test::SynthesizeCw(signal));
    const double seconds = static_cast<double>(x.size()) / signal.sampleRate;
    double lowest = 1e9, highest = 0;
    Track(signal.sampleRate, false, x, [&](double t, const CandidateTracker& tracker) {
      // Where the decoder's channels mix: 4.5 s behind, with the fit 3 s either side.
      if (t < 8 || t > seconds) return;
      for (const Candidate& c : tracker.Candidates()) {
        if (!c.confirmed) continue;
        const double hz = tracker.SmoothHzAt(c.id, t - 4.5, 3.0);
        lowest = std::min(lowest, hz);
        highest = std::max(highest, hz);
      }
    });
    // Peaks of an 8 Hz bin scatter by a few Hz at 0 dB: their mean over seconds by a fraction.
    EXPECT_NEAR(lowest, signal.toneHz, 1.0);
    EXPECT_NEAR(highest, signal.toneHz, 1.0);
  }
}

TEST(CandidateTracker, KeepsSignalsApartAndFindsNoneInNoise) {
  CwSignal a, b;
  a.text = b.text = "VVV DE QB8XR QZ7KTRKIRAV 04 2FD22C63 C1 7E9FB727B4 9238";
  a.toneHz = 800;
  b.toneHz = 950;
  b.wpm = 26;
  b.noise = false;
  a.snrDb = 6;
  std::vector<float> audio = test::SynthesizeCw(a);
  test::MixInto(audio, test::SynthesizeCw(b));
  std::vector<double> seen;
  Track(8000, false, AsComplex(audio), [&](double t, const CandidateTracker& tracker) {
    if (t < 20 || t > 21) return;
    seen.clear();
    for (const Candidate& k : tracker.Candidates())
      if (k.confirmed) seen.push_back(k.hz);
  });
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen[0], 800, 4);
  EXPECT_NEAR(seen[1], 950, 4);

  // Noise, and noise after digital silence (a sound input before the receiver is on).
  std::mt19937 random(5);
  std::normal_distribution<float> gauss(0, 0.1f);
  std::vector<float> noise(8000 * 120);
  for (std::size_t i = 8000 * 60; i < noise.size(); ++i) noise[i] = gauss(random);
  noise.insert(noise.begin(), noise.begin() + 8000 * 60, noise.end());
  std::size_t confirmed = 0;
  Track(8000, false, AsComplex(noise), [&](double, const CandidateTracker& tracker) {
    for (const Candidate& k : tracker.Candidates()) confirmed += k.confirmed ? 1 : 0;
  });
  EXPECT_EQ(confirmed, 0u);
}

// A strong keyed tone with no noise at all: what it leaks around itself (its keying's clicks,
// the window's sidelobes) and its IQ image stand far over the empty band's floor, yet are no
// signals of their own.
TEST(CandidateTracker, FindsOneCandidateOnACleanStrongTone) {
  struct Case {
    const char* name;
    double rate;
    bool iq;
  };
  const Case cases[] = {
      {"audio, 8 kHz", 8000, false},
      {"IQ, 8 kHz, in quadrature (a tone at rate / 4)", 8000, true},
      {"IQ, 16 kHz, image 8 dB under", 16000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CwSignal signal;
    signal.text = "VVV DE QB8XR QZ7KTRKIRAV 04 2FD22C63 C1 7E9FB727B4 9238\nVVV";
    signal.toneHz = 2000;
    signal.sampleRate = c.rate;
    signal.noise = false;
    const std::vector<float> audio = test::SynthesizeCw(signal);
    const Samples x = c.iq ? DelayedQ(audio) : AsComplex(audio);
    std::size_t most = 0;
    std::set<int> confirmed;
    double worst = 0;
    Track(c.rate, c.iq, x, [&](double, const CandidateTracker& tracker) {
      most = std::max(most, tracker.Candidates().size());
      for (const Candidate& k : tracker.Candidates()) {
        if (!k.confirmed) continue;
        confirmed.insert(k.id);
        worst = std::max(worst, std::abs(k.hz - 2000));
      }
    });
    EXPECT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(most, 1u);
    EXPECT_LT(worst, 4.0);
  }
}

// Beside a strong keyed station, its keying clicks confirm candidates of their own that peaks
// of noise then keep alive, and one may wander onto the beacon. The candidate that has
// followed the beacon all along stays (its channel and decoder go with it); the stray goes,
// older as it is. Spectra laid by hand: a flat floor, a stray confirmed by a short burst at
// 700 Hz, kept by weak peaks and led down by them at 8 Hz/s from 3 s on, and the beacon keyed
// at 620 Hz from 2 s on.
TEST(CandidateTracker, KeepsTheCandidateThatFollowedASignalWhenAStrayWandersOntoIt) {
  TrackerSettings settings;  // 8 Hz bins, bin k at (k - 512) * 8 Hz
  settings.lowestHz = 250;
  settings.highestHz = 3050;
  settings.fastestDriftHzPerSecond = 8;
  settings.historySeconds = 8.5;
  CandidateTracker tracker(settings);
  const auto put = [&](std::vector<float>& power, double hz, float level) {
    const double at = hz / settings.binHz + settings.bins / 2.0;
    const auto k = static_cast<std::size_t>(std::lround(at));
    const double off = at - static_cast<double>(k);  // the peak between bins
    power[k] = std::max(power[k], level);
    power[k - 1] = std::max(power[k - 1], static_cast<float>(level * 0.4 * (1 - off)));
    power[k + 1] = std::max(power[k + 1], static_cast<float>(level * 0.4 * (1 + off)));
  };
  int beacon = 0;  // the candidate on the beacon once confirmed
  std::set<int> onBeacon;
  for (int hop = 0; hop * settings.hopSeconds < 16; ++hop) {
    const double t = hop * settings.hopSeconds;
    std::vector<float> power(static_cast<std::size_t>(settings.bins), 1.0f);
    if (t >= 0.6 && t < 1.4) put(power, 700, 12);  // the click that confirms the stray
    // Weak peaks in three hops running out of every four keep it alive, then lead it down.
    if (t >= 1.4 && hop % 4 < 3) put(power, std::clamp(700 - 8 * (t - 3), 620.0, 700.0), 6);
    // The beacon: three hops keyed of every five.
    if (t >= 2 && hop % 5 < 3) put(power, 620, 40);
    tracker.Update(t, power);
    for (const Candidate& c : tracker.Candidates()) {
      if (!c.confirmed || std::abs(c.hz - 620) > 10) continue;
      if (beacon == 0 && t > 4 && c.firstHeard >= 2) beacon = c.id;
      if (beacon != 0) onBeacon.insert(c.id);
    }
  }
  ASSERT_NE(beacon, 0);
  EXPECT_EQ(onBeacon, std::set<int>{beacon});
  ASSERT_NE(tracker.Find(beacon), nullptr);
  EXPECT_NEAR(tracker.Find(beacon)->hz, 620, 4);
  int near = 0;
  for (const Candidate& c : tracker.Candidates()) near += std::abs(c.hz - 620) < 25 ? 1 : 0;
  EXPECT_EQ(near, 1);
}

// The power of the channel's samples at a frequency (a DFT bin over the whole block).
double PowerAt(const Samples& y, double hz, double rate) {
  std::complex<double> sum;
  for (std::size_t n = 0; n < y.size(); ++n)
    sum += std::complex<double>(y[n]) *
           std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(n) / rate);
  return std::norm(sum) / static_cast<double>(y.size() * y.size());
}

TEST(ChannelMixer, KeepsItsSignalAndPutsFlatNoiseForItsNeighbours) {
  for (const double rate : {8000.0, 11025.0, 48000.0}) {
    SCOPED_TRACE(rate);
    // The channel's tone 3 Hz off its frequency; a carrier 10 dB stronger 60 Hz away.
    const double hz = 1000;
    Samples x(static_cast<std::size_t>(20 * rate));
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      x[i] = std::complex<float>(std::polar(0.1, 2 * std::numbers::pi * (hz + 3) * t) +
                                 std::polar(0.316, 2 * std::numbers::pi * (hz + 60) * t));
    }
    ChannelMixer mixer(rate, false, 1);
    Samples out, clean;
    mixer.Mix(x.data(), x.size(), hz, hz, 0, out, clean);
    const Samples settled(clean.begin() + static_cast<std::ptrdiff_t>(clean.size() / 4),
                          clean.end());
    const double tone = PowerAt(settled, 3, mixer.Rate());
    const double carrier = PowerAt(settled, 60, mixer.Rate());
    EXPECT_NEAR(10 * std::log10(tone / 0.01), 0, 0.5);
    EXPECT_LT(10 * std::log10(carrier / tone), -50);

    // White noise in: the channel's noise as flat inside as outside its band.
    std::mt19937 random(1);
    std::normal_distribution<float> gauss(0, std::sqrt(0.5f));
    for (auto& v : x) v = {gauss(random), gauss(random)};
    ChannelMixer noisy(rate, false, 2);
    out.clear();
    clean.clear();
    noisy.Mix(x.data(), x.size(), hz, hz, 1.0, out, clean);
    double inside = 0, outside = 0;
    const Samples tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 4), out.end());
    // Bins 0.25 Hz apart over 15 s are independent: 161 of them measure within half a dB.
    for (double f = -20; f <= 20; f += 0.25) inside += PowerAt(tail, f, noisy.Rate());
    for (double f = 150; f <= 190; f += 0.25) outside += PowerAt(tail, f, noisy.Rate());
    EXPECT_NEAR(10 * std::log10(inside / outside), 0, 1.5);
  }
}

// A tone keyed in dots that steps in a dot or in the gap between two, its phase jumping there
// as a retuned receiver's does: the step is placed within a few milliseconds, or anywhere in
// the gap, whether it is up or down, small or large, in audio or IQ, under noise; and the
// channel's turn there keeps the tone's phase running on.
TEST(PlaceStep, PlacesAStepInTheKeyingAndKeepsThePhase) {
  struct Case {
    double rate;
    bool iq;
    double hz, byHz;
    bool inDot;
  };
  const Case cases[] = {
      {8000, false, 1300, 300, true},  {8000, false, 1300, -300, false},
      {12000, false, 800, 60, true},   {12000, false, 800, -60, false},
      {48000, true, -5000, 150, true}, {48000, true, 2000, -150, false},
  };
  // Dots of 60 ms every 120 ms (20 WPM); the step in the middle of a dot or of a gap.
  constexpr double kDot = 0.06, kSeconds = 1.5, kJump = 2.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz " << (c.iq ? "IQ " : "audio ") << c.hz
                                    << " by " << c.byHz << (c.inDot ? " in a dot" : " in a gap"));
    const double step = 0.72 + (c.inDot ? kDot / 2 : 1.5 * kDot);
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0.0f, 0.1f);  // some 18 dB under the tone in 500 Hz
    Samples x(static_cast<std::size_t>(kSeconds * c.rate));
    double phase = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double t = static_cast<double>(i) / c.rate;
      phase += 2 * std::numbers::pi * (t < step ? c.hz : c.hz + c.byHz) / c.rate;
      if (i == static_cast<std::size_t>(step * c.rate)) phase += kJump;
      const bool keyed = std::fmod(t, 2 * kDot) < kDot;
      const double a = keyed ? 1.0 : 0.0;
      x[i] =
          c.iq ? std::complex<float>(static_cast<float>(a * std::cos(phase)) + gauss(random),
                                     static_cast<float>(a * std::sin(phase)) + gauss(random))
               : std::complex<float>(static_cast<float>(a * std::cos(phase)) + gauss(random), 0.0f);
    }
    const PlacedStep placed = PlaceStep(x.data(), x.size(), c.rate, c.hz, c.hz + c.byHz);
    const double at = static_cast<double>(placed.at) / c.rate;
    if (c.inDot) {
      EXPECT_NEAR(at, step, 0.008);
    } else {
      EXPECT_GT(at, step - kDot / 2 - 0.004);
      EXPECT_LT(at, step + kDot / 2 + 0.004);
    }
    // Mixed at the old tone up to `at` and at the new one from there, the tone turns by its
    // jump and by the difference of the tones over the time between `at` and the step.
    const double turned = kJump - 2 * std::numbers::pi * c.byHz * (step - at);
    EXPECT_NEAR(std::remainder(placed.turn - turned, 2 * std::numbers::pi), 0.0, 0.3);
  }
}

TEST(KeyingClassifier, TellsACarrierFromKeying) {
  struct Case {
    const char* name;
    std::function<float(double)> level;  // amplitude at a time
    bool steady;
  };
  const Case cases[] = {
      {"carrier", [](double) { return 1.0f; }, true},
      {"carrier, fading 3 dB", [](double t) { return float(0.85 + 0.15 * std::sin(t)); }, true},
      {"keying", [](double t) { return std::fmod(t, 0.24) < 0.12 ? 1.0f : 0.0f; }, false},
      {"long dashes", [](double t) { return std::fmod(t, 0.5) < 0.36 ? 1.0f : 0.0f; }, false},
  };
  for (const Case& c : cases) {
    std::mt19937 random(2);
    std::normal_distribution<float> gauss(0, 0.1f);
    KeyingClassifier keying(1000);
    Samples block;
    for (int n = 0; n < 5000; ++n)
      block.push_back({c.level(n / 1000.0) + gauss(random), gauss(random)});
    keying.Add(block, 2 * 0.1 * 0.1);
    ASSERT_TRUE(keying.Known()) << c.name;
    EXPECT_EQ(keying.Steady(), c.steady) << c.name;
    EXPECT_FALSE(keying.Quiet()) << c.name;
  }
}

// Through a channel, as the passband decoder hears it: white noise alone is quiet (whatever
// its level), a weak keyed tone over it is not; the noise the channel is told to expect is
// what it holds.
TEST(KeyingClassifier, TellsNoiseAloneFromWeakKeying) {
  struct Case {
    const char* name;
    double noisePerSample;  // of the passband, real audio
    double toneSnrDb;       // key-down tone over the noise in 500 Hz; none below -100
    bool quiet;
  };
  const Case cases[] = {
      {"noise", 1e-2, -200, true},
      {"noise a few LSB of 16 bits", 1e-8, -200, true},
      {"keying at 0 dB in 500 Hz", 1e-2, 0, false},
      {"keying at -3 dB in 500 Hz", 1e-2, -3, false},
  };
  const double rate = 8000, hz = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(3);
    std::normal_distribution<float> gauss(0, static_cast<float>(std::sqrt(c.noisePerSample)));
    // A tone of power P in real audio stands P / (noise * 500 / (rate / 2)) over the noise in
    // 500 Hz; keyed 120 ms up, 120 ms down.
    const double tonePower = c.noisePerSample * 500 / (rate / 2) * std::pow(10, c.toneSnrDb / 10);
    const double amplitude = std::sqrt(2 * tonePower);
    Samples x(static_cast<std::size_t>(10 * rate));
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      const double key = std::fmod(t, 0.24) < 0.12 ? amplitude : 0.0;
      x[i] = {static_cast<float>(key * std::cos(2 * std::numbers::pi * hz * t)) + gauss(random),
              0.0f};
    }
    ChannelMixer mixer(rate, true, 1);
    Samples out, clean;
    mixer.Mix(x.data(), x.size(), hz, hz, c.noisePerSample, out, clean);
    const double noise = mixer.NoiseInChannel(c.noisePerSample);
    const Samples settled(clean.begin() + static_cast<std::ptrdiff_t>(clean.size() / 4),
                          clean.end());
    if (c.toneSnrDb < -100) {
      double sum = 0;
      for (const auto& z : settled) sum += std::norm(z);
      EXPECT_NEAR(sum / static_cast<double>(settled.size()) / noise, 1, 0.1);
    }
    KeyingClassifier keying(mixer.Rate());
    keying.Add(settled, noise);
    ASSERT_TRUE(keying.Known());
    EXPECT_FALSE(keying.Steady());
    EXPECT_EQ(keying.Quiet(), c.quiet);
  }
}

// The passband decoder against passes with other signals beside the beacon.
struct Heard {
  std::vector<DecodedLine> lines;
};

Heard DecodePassband(double rate, const std::vector<float>& audio) {
  Heard heard;
  PassbandDecoder decoder(rate, {}, [&](const DecodedLine& line) { heard.lines.push_back(line); });
  for (std::size_t i = 0; i < audio.size(); i += 4000)
    decoder.Push(audio.data() + i, std::min<std::size_t>(4000, audio.size() - i));
  decoder.Finish();
  return heard;
}

struct BeaconPass {
  std::vector<std::string> frames;
  std::string text;
};

BeaconPass MakeBeaconPass(std::uint32_t seed, std::string_view modes) {
  std::mt19937 random(seed);
  BeaconPass pass;
  pass.text = "VVV DE QB8XR\n";
  for (char mode : modes) {
    pass.frames.push_back(test::RandomFrame(mode, random));
    pass.text += pass.frames.back() + "\nVVV\n";
  }
  return pass;
}

// The pass keyed by the beacon at a tone and level.
CwSignal BeaconSignal(const BeaconPass& pass, double toneHz, double snrDb,
                      CwSignal::Phase phase = CwSignal::Phase::Continuous) {
  CwSignal beacon;
  beacon.text = pass.text;
  beacon.toneHz = toneHz;
  beacon.snrDb = snrDb;
  beacon.phase = phase;
  return beacon;
}

TEST(PassbandDecoder, ReadsTheBeaconBesideOtherSignals) {
  struct Other {
    double offsetHz, levelDb;
    const char* text;  // empty: a steady carrier
    double wpm;
  };
  struct Case {
    const char* name;
    double driftHzPerSecond, stepHz;
    std::vector<Other> others;
  };
  const Case cases[] = {
      {"carrier 80 Hz away, 10 dB stronger", 0, 0, {{80, 10, "", 0}}},
      {"carrier 50 Hz away, as strong", 0, 0, {{-50, 0, "", 0}}},
      {"another station 150 Hz away, as strong", 0, 0, {{150, 0, "CQ CQ DE QB8XR QB8XR K", 24}}},
      {"drifting 4 Hz/s", 4, 0, {}},
      {"a step of 300 Hz", 0, 300, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BeaconPass pass = MakeBeaconPass(21, "248");
    CwSignal beacon = BeaconSignal(pass, 900, 6, CwSignal::Phase::Random);
    beacon.toneDriftHzPerSecond = c.driftHzPerSecond;
    if (c.stepHz != 0) {
      // Between the first two frames, with pauses around the chatter there.
      beacon.pauseSeconds = 3;
      const std::vector<test::LineSpan> spans = test::LineSpans(beacon);
      beacon.toneSteps = {{(spans[1].end + spans[3].start) / 2, c.stepHz}};
    }
    std::vector<float> audio = test::SynthesizeCw(beacon);
    for (const Other& o : c.others) {
      CwSignal other;
      other.noise = false;
      other.toneHz = beacon.toneHz + o.offsetHz;
      other.amplitude = beacon.amplitude * std::pow(10, o.levelDb / 20);
      other.text = *o.text ? o.text : "T";
      other.wpm = *o.text ? o.wpm : 20;
      if (!*o.text)
        other.dashDots = static_cast<double>(audio.size()) / 8000 / 0.06;  // all pass long
      for (int repeat = 0; *o.text && repeat < 12; ++repeat)
        other.text += std::string("\n") + o.text;
      other.leadSeconds = 0.5;
      test::MixInto(audio, test::SynthesizeCw(other));
    }
    const Heard heard = DecodePassband(8000, audio);
    std::vector<std::string> frames, chatter;
    double last = -1;
    for (const DecodedLine& line : heard.lines) {
      EXPECT_GE(line.seconds, last) << "lines out of time order";
      last = line.seconds;
      (line.frame ? frames : chatter).push_back(line.text);
      if (line.frame) {
        EXPECT_TRUE(line.doubt.empty()) << line.text << "\n" << line.doubt;
      }
    }
    ASSERT_EQ(frames.size(), pass.frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], pass.frames[i]);
    for (const std::string& line : chatter) EXPECT_EQ(line.find("CQ"), std::string::npos) << line;
  }
}

// A station calls for a few seconds beside the beacon and falls silent: its candidate is kept
// through what may be a pause, but its channel then holds only noise, whose rise and fall is
// not taken for keying (nor read for frames); the beacon's frames come through.
TEST(PassbandDecoder, TakesNoChannelOfNoiseForKeying) {
  const BeaconPass pass = MakeBeaconPass(61, "284");
  const CwSignal beacon = BeaconSignal(pass, 1200, 10);
  std::vector<float> audio = test::SynthesizeCw(beacon);
  CwSignal station;
  station.text = "CQ CQ DE QB8XR QB8XR K";
  station.toneHz = 700;
  station.wpm = 24;
  station.noise = false;
  station.amplitude = beacon.amplitude * 3;
  station.leadSeconds = 0.5;
  const std::vector<float> call = test::SynthesizeCw(station);
  test::MixInto(audio, call);
  const std::size_t second = 8000;
  const std::size_t silent = call.size() / second;  // whole seconds from the start
  std::vector<std::string> frames;
  PassbandDecoder decoder(8000, {}, [&](const DecodedLine& line) {
    if (line.frame) frames.push_back(line.text);
  });
  std::vector<std::size_t> keyed;  // each second, from 15 s after the call to 50 s after
  for (std::size_t i = 0; i < audio.size(); i += second) {
    decoder.Push(audio.data() + i, std::min(second, audio.size() - i));
    const std::size_t at = i / second;
    if (at >= silent + 15 && at < silent + 50) keyed.push_back(decoder.KeyedSignals());
  }
  decoder.Finish();
  EXPECT_EQ(frames, pass.frames);
  ASSERT_FALSE(keyed.empty());
  EXPECT_EQ(*std::max_element(keyed.begin(), keyed.end()), 1u);
}

// A receiver retuned in the middle of a frame, by 250 Hz down or 150 Hz up, its phase jumping:
// the channel follows the step where it was keyed and keeps the tone's phase, and the frame
// is read whole and sure, the character keyed across the step too (or, at most, that one
// marked), as are the frames around it.
TEST(PassbandDecoder, ReadsAFrameItsSignalSteppedAcross) {
  struct Case {
    double byHz;
    bool inCharacter;  // the step in the middle of a character, or between two
  };
  for (const Case c : {Case{-250, true}, Case{150, false}, Case{-250, false}, Case{150, true}}) {
    SCOPED_TRACE(testing::Message() << c.byHz << " Hz " << (c.inCharacter ? "in" : "between"));
    const BeaconPass pass = MakeBeaconPass(23, "484");
    CwSignal beacon = BeaconSignal(pass, 1200, 8, CwSignal::Phase::Random);
    ASSERT_EQ(test::LineSpans(beacon).size(), 7u);  // chatter, then each frame and chatter after
    std::size_t before = 0;  // keyed characters of the lines before the frame
    for (std::size_t i = 0, line = 0; i < beacon.text.size() && line < 3; ++i) {
      if (beacon.text[i] == '\n')
        ++line;
      else if (beacon.text[i] != ' ')
        ++before;
    }
    // About the middle of the frame: its 20th keyed character.
    const std::vector<test::LineSpan> characters = test::CharacterSpans(beacon);
    const std::size_t at = before + 20;
    const double step = c.inCharacter ? (characters[at].start + characters[at].end) / 2
                                      : (characters[at].end + characters[at + 1].start) / 2;
    beacon.toneSteps = {{step, c.byHz}};
    std::vector<DecodedLine> frames;
    for (const DecodedLine& line : DecodePassband(8000, test::SynthesizeCw(beacon)).lines)
      if (line.frame) frames.push_back(line);
    ASSERT_EQ(frames.size(), 3u);
    for (const std::size_t i : {0u, 2u}) {
      EXPECT_EQ(frames[i].text, pass.frames[i]);
      EXPECT_TRUE(frames[i].doubt.empty()) << frames[i].doubt;
    }
    const DecodedLine& across = frames[1];
    const std::string& keyed = pass.frames[1];
    ASSERT_EQ(across.text.size(), keyed.size()) << across.text;
    std::size_t atStep = keyed.size();  // the character keyed across the step, if any
    for (std::size_t i = 0, k = before; i < keyed.size(); ++i) {
      if (keyed[i] == ' ') continue;
      const test::LineSpan span = characters.at(k++);
      if (span.start < step && span.end > step) atStep = i;
    }
    EXPECT_EQ(c.inCharacter, atStep < keyed.size());
    EXPECT_EQ(across.text, keyed);
    for (std::size_t i = 0; i < across.doubt.size(); ++i) {
      if (i != atStep) {
        EXPECT_EQ(across.doubt[i], ' ') << i << "\n" << across.doubt;
      }
    }
  }
}

TEST(PassbandDecoder, ReadsTwoBeaconsOnDifferentTonesAndNothingFromACarrier) {
  const BeaconPass first = MakeBeaconPass(31, "24"), second = MakeBeaconPass(32, "84");
  CwSignal a, b;
  a.text = first.text;
  a.toneHz = 700;
  a.snrDb = 8;
  b.text = "VVV\n" + second.text;  // starts a little later
  b.toneHz = 1400;
  b.wpm = 25;
  b.noise = false;
  std::vector<float> audio = test::SynthesizeCw(a);
  test::MixInto(audio, test::SynthesizeCw(b));
  const Heard heard = DecodePassband(8000, audio);
  std::vector<std::string> want = first.frames, got;
  want.insert(want.end(), second.frames.begin(), second.frames.end());
  for (const DecodedLine& line : heard.lines)
    if (line.frame) got.push_back(line.text);
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);

  CwSignal carrier;
  carrier.text = "T";
  carrier.dashDots = 1500;
  carrier.snrDb = 20;
  EXPECT_TRUE(DecodePassband(8000, test::SynthesizeCw(carrier)).lines.empty());
}

// A station keys the beacon's header all pass long, but never a frame after it (another
// satellite's beacon much like ours): the decoder opened on its channel finds header after
// header and reads nothing (nor takes the keying after one for a frame), and is let go; the
// channel then rests unread for most of the pass.
// The weak beacon beside it keeps its decoder and its frames.
TEST(PassbandDecoder, LetsGoOfAChannelWhoseHeadersGiveNoFrame) {
  const BeaconPass pass = MakeBeaconPass(71, "2484");
  const CwSignal beacon = BeaconSignal(pass, 1000, 0);
  std::vector<float> audio = test::SynthesizeCw(beacon);
  CwSignal station;
  station.toneHz = 1500;
  station.wpm = 22;
  station.noise = false;
  station.amplitude = beacon.amplitude;
  station.leadSeconds = 0.5;
  for (int repeat = 0; repeat < 40; ++repeat) station.text += "QZ7KTRKIRAV DE QB8XR TEST\n";
  test::MixInto(audio, test::SynthesizeCw(station));
  std::vector<std::string> frames;
  PassbandDecoder decoder(8000, {}, [&](const DecodedLine& line) {
    if (line.frame) frames.push_back(line.text);
  });
  const std::size_t second = 8000;
  std::size_t seconds = 0, both = 0;  // seconds, and those with both signals read
  for (std::size_t i = 0; i < audio.size(); i += second) {
    decoder.Push(audio.data() + i, std::min(second, audio.size() - i));
    ++seconds;
    both += decoder.ReadSignals() >= 2 ? 1 : 0;
  }
  decoder.Finish();
  EXPECT_EQ(frames, pass.frames);
  EXPECT_LT(both, seconds / 5) << both << " of " << seconds << " s";
}

// A clean band (no noise): one frame per frame keyed, sure, and only the chatter keyed, from
// audio and from IQ with a strong image.
TEST(PassbandDecoder, ReadsACleanBandAndInventsNothing) {
  struct Case {
    const char* name;
    double rate;
    bool iq;
  };
  const Case cases[] = {
      {"audio, 8 kHz", 8000, false},
      {"IQ, 8 kHz", 8000, true},
      {"IQ, 16 kHz, image 8 dB under", 16000, true},
  };
  const BeaconPass pass = MakeBeaconPass(51, "84");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CwSignal signal;
    signal.text = pass.text;
    signal.toneHz = 2000;
    signal.sampleRate = c.rate;
    signal.noise = false;
    const std::vector<float> audio = test::SynthesizeCw(signal);
    PassbandOptions options;
    options.iq = c.iq;
    std::vector<std::string> frames, chatter;
    PassbandDecoder decoder(c.rate, options, [&](const DecodedLine& line) {
      (line.frame ? frames : chatter).push_back(line.text);
      if (line.frame) {
        EXPECT_TRUE(line.doubt.empty()) << line.text << "\n" << line.doubt;
      }
    });
    if (c.iq) {
      const Samples x = DelayedQ(audio);
      decoder.PushIq(x.data(), x.size());
    } else {
      decoder.Push(audio.data(), audio.size());
    }
    decoder.Finish();
    EXPECT_EQ(frames, pass.frames);
    EXPECT_LE(chatter.size(), 3u);
    for (const std::string& line : chatter)
      EXPECT_TRUE(line == "VVV" || line == "VVV DE QB8XR") << line;
  }
}

TEST(PassbandDecoder, ReadsAnIqRecordingFollowingDoppler) {
  const BeaconPass pass = MakeBeaconPass(41, "248");
  CwSignal signal;
  signal.text = pass.text;
  signal.sampleRate = 16000;
  signal.snrDb = 6;
  signal.wpm = 22;
  signal.seed = 41;
  // A pass over a fixed frequency: the offset swings 4 kHz, 200 Hz/s at its fastest.
  const Samples iq = test::KeyedIq(signal, test::DopplerCurve(70, 2000, 10));
  std::vector<std::string> frames;
  PassbandOptions options;
  options.iq = true;
  PassbandDecoder decoder(16000, options, [&](const DecodedLine& line) {
    if (line.frame) frames.push_back(line.text);
  });
  for (std::size_t i = 0; i < iq.size(); i += 1600)
    decoder.PushIq(iq.data() + i, std::min<std::size_t>(1600, iq.size() - i));
  decoder.Finish();
  EXPECT_EQ(frames, pass.frames);
}

}  // namespace
}  // namespace kirav::audio
