#pragma once
// A CW signal with known content for the audio decoder's tests: keyed text at a speed and a
// tone, white noise at a signal-to-noise ratio measured in a 500 Hz receiver bandwidth, slow
// fading and slow drift of tone and speed.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kirav::test {

struct CwSignal {
  std::string text;  // ' ' keys a word space, '\n' a pause of twenty units
  double wpm = 20;
  // Silence between the characters of a word and between words, in dots (3 and 7 by the
  // book; keyers for slow copy stretch them).
  double letterGapDots = 3;
  double wordGapDots = 7;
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
};

std::vector<float> SynthesizeCw(const CwSignal& signal);

// Per line of the signal's text: where its first keyed element starts and its last one ends,
// in seconds.
struct LineSpan {
  double start = 0, end = 0;
};
std::vector<LineSpan> LineSpans(const CwSignal& signal);

// Adds `other` to `samples` (the longer length wins).
void MixInto(std::vector<float>& samples, const std::vector<float>& other);

// A frame of the beacon as the satellite keys it, with word spaces between its groups:
// header, mode, time, status, counters and the mode's four-digit values, random digits.
std::string RandomFrame(char mode, std::mt19937& random);

// The frame without its blanks.
std::string Squeezed(const std::string& frame);

}  // namespace kirav::test
