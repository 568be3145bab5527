#pragma once
// A CW signal with known content for the audio decoder's tests: keyed text at a speed and a
// tone, white noise at a signal-to-noise ratio measured in a 500 Hz receiver bandwidth, and
// what real passes and other keyers do to it: other letter and word gaps, timing jitter,
// fading (slow, spin nulls, Rayleigh), tone drift and tone steps.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kirav::test {

struct CwSignal {
  std::string text;  // ' ' keys a word space, '\n' a line gap (and a pause, see below)
  double wpm = 20;
  double toneHz = 800;
  double sampleRate = 8000;
  double snrDb = 100;  // key-down tone power over noise power in 500 Hz
  bool noise = true;
  double fadeDepthDb = 0;  // slow fading: the tone sinks by this much at its deepest
  double fadePeriodSeconds = 20;
  double toneDriftHz = 0;   // over the whole signal
  double speedDrift = 0;    // relative change of the unit over the whole signal
  double amplitude = 0.25;  // of the key-down tone
  double leadSeconds = 2;   // silence (noise) before and after the keying
  double tailSeconds = 2;
  std::uint32_t seed = 1;
  // How the keyer's oscillator stands at the start of each element: running on through the
  // gaps, started afresh at phase zero (as sound-file keyers do), or at a random phase.
  enum class Phase { Continuous, Restarted, Random } phase = Phase::Continuous;

  // Keyer timing, in dots of the current speed. The standard keyer: dashes of 3, letter gaps
  // of 3, word gaps of 7; unixcw's `cw` and `morse` key word gaps of 10, hand keyers and
  // others anything from 5 to 14 and letter gaps of 3 to 5.
  double dashDots = 3;
  double letterGapDots = 3;
  double wordGapDots = 7;
  double lineGapDots = 20;
  double pauseSeconds = 0;  // silence added to every line gap: a pause before the next line
  double weightDots = 0;    // added to every element, taken from the gap after it
  double jitterDots = 0;    // standard deviation of each element's and gap's length

  // The receiver's tone: a steady drift (a pass tracked with an imperfect Doppler model) and
  // steps (the operator retuning), added to `toneDriftHz`.
  double toneDriftHzPerSecond = 0;
  struct ToneStep {
    double atSeconds = 0;
    double byHz = 0;
  };
  std::vector<ToneStep> toneSteps;

  // Spin fading: the tone sinks into a null this deep every period, the first null at
  // `spinFirstNullSeconds` (a spinning satellite's antenna pattern). 0 turns it off.
  double spinNullDepthDb = 0;
  double spinPeriodSeconds = 11;
  double spinFirstNullSeconds = 5;
  // Rayleigh fading with this Doppler spread (paths scattered off the ground and the
  // ionosphere): the tone's amplitude and phase wander, mean power unchanged. 0 turns it off.
  double rayleighDopplerHz = 0;

  // An IQ recording (complex baseband, I and Q interleaved) in place of audio: the tone is an
  // offset from the recording's centre frequency and may be negative.
  bool complexBaseband = false;
  // The Doppler shift of a pass recorded at a fixed frequency, added to the tone. A carrier of
  // 0 turns it off.
  struct DopplerPass {
    double carrierHz = 0;
    double altitudeKm = 500;
    double maxElevationDegrees = 90;  // 90: straight overhead
    double closestSeconds = 0;        // when the satellite is nearest, from the signal's start
  } doppler;
};

// Audio samples, or interleaved I/Q pairs when `signal.complexBaseband`.
std::vector<float> SynthesizeCw(const CwSignal& signal);

// The Doppler shift in hertz at a time of a pass in a circular orbit over a non-rotating
// Earth (the Earth's turning changes the shift by a few per cent, nothing the decoder sees).
double DopplerShiftHz(const CwSignal::DopplerPass& pass, double seconds);

// Per line of the signal's text: where its first keyed element starts and its last one ends,
// in seconds.
struct LineSpan {
  double start = 0, end = 0;
};
std::vector<LineSpan> LineSpans(const CwSignal& signal);

// Per keyed character of the signal's text (spaces and line breaks left out): where its first
// element starts and its last one ends, in seconds.
std::vector<LineSpan> CharacterSpans(const CwSignal& signal);

// The tone's amplitude at a time, relative to the key-down amplitude, from the slow and spin
// fading (Rayleigh fading not included): where a character was keyed in a null.
double FadeGain(const CwSignal& signal, double seconds);

// Adds `other` to `samples` (the longer length wins).
void MixInto(std::vector<float>& samples, const std::vector<float>& other);

// Where a frame keyed by `RandomFrame` has its blanks.
enum class FrameBlanks {
  kGrouped,      // the satellite's usual groups: mode, time, status, resets (or long field), values
  kNone,         // one run of characters
  kEveryField,   // between every two fields (each reset counter apart)
  kRandomFields  // between any subset of fields, each boundary with even chance, none included
};

// A frame of the beacon as the satellite keys it: header, mode, time, status, counters and
// the mode's four-digit values, random digits, blanks as asked.
std::string RandomFrame(char mode, std::mt19937& random,
                        FrameBlanks blanks = FrameBlanks::kGrouped);

// The frame without its blanks.
std::string Squeezed(const std::string& frame);

}  // namespace kirav::test
