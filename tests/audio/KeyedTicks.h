#pragma once
// Baseband ticks of keyed text, for the decoder's units that read the tick history.
#include <complex>
#include <random>
#include <string_view>
#include <vector>

#include "decoding/audio/MorseCode.h"
#include "decoding/audio/TickHistory.h"

namespace kirav::audio::test {

struct Keying {
  double dotTicks = 60;  // 20 WPM at a tick a millisecond
  double amplitude = 1;  // of the keyed tone per tick
  double noise = 0;      // of the complex noise per tick, per component
  bool repeat = false;   // the text over and over, or once and silence after it
  int letterGap = 3;     // dots of silence between the characters of a word
  // A null: the amplitude times `nullGain` over the dots [nullFrom, nullTo).
  double nullFrom = 0, nullTo = 0, nullGain = 1;
};

// The dot at which KeyedTicks starts the character at `index` of `text` (letter gaps of three
// dots, word gaps of seven).
inline std::size_t StartDot(std::string_view text, std::size_t index) {
  std::size_t dot = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (text[i] == ' ') {
      dot += 4;
      continue;
    }
    for (char e : MorsePattern(text[i])) dot += (e == '-' ? 3 : 1) + 1;
    dot += 2;
  }
  return dot;
}

// `seconds` of ticks (a millisecond each) of `text` keyed with letter gaps of `k.letterGap` dots
// (three by default), word gaps four dots longer and, for a newline, eleven dots longer.
inline TickHistory KeyedTicks(std::string_view text, const Keying& k, double seconds) {
  std::vector<bool> dots;  // per dot: keyed or not
  for (char c : text) {
    if (c == ' ' || c == '\n') {
      dots.insert(dots.end(), c == ' ' ? 4 : 11, false);  // with the letter gap before
      continue;
    }
    for (char e : MorsePattern(c)) {
      dots.insert(dots.end(), e == '-' ? 3 : 1, true);
      dots.push_back(false);
    }
    dots.insert(dots.end(), static_cast<std::size_t>(k.letterGap - 1), false);
  }
  std::mt19937 random(3);
  std::normal_distribution<double> gauss(0, k.noise > 0 ? k.noise : 1);
  TickHistory history;
  const auto ticks = static_cast<long>(seconds * 1000);
  for (long n = 0; n < ticks; ++n) {
    auto dot = static_cast<std::size_t>(static_cast<double>(n) / k.dotTicks);
    if (k.repeat && !dots.empty()) dot %= dots.size();
    const auto at = static_cast<double>(dot);
    const double gain = at >= k.nullFrom && at < k.nullTo ? k.nullGain : 1.0;
    const double a = dot < dots.size() && dots[dot] ? gain * k.amplitude : 0.0;
    const double re = k.noise > 0 ? gauss(random) : 0.0, im = k.noise > 0 ? gauss(random) : 0.0;
    history.Add(std::polar(a, 0.7) + std::complex<double>(re, im), 0);
  }
  return history;
}

}  // namespace kirav::audio::test
