/*
 * Maps characters to International Morse patterns and back through one fixed table, and measures a
 * pattern's length in dot units; both lookups scan the table in order and stop at the first match.
 */
#include "decoding/audio/MorseCode.h"

#include <array>
#include <utility>

namespace kirav::audio {
namespace {

// Letters are stored upper case only, so CharacterOfPattern never returns a lower-case letter.
constexpr std::array<std::pair<char, std::string_view>, 46> kCodes = {{
    {'A', ".-"},     {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},    {'E', "."},
    {'F', "..-."},   {'G', "--."},    {'H', "...."},   {'I', ".."},     {'J', ".---"},
    {'K', "-.-"},    {'L', ".-.."},   {'M', "--"},     {'N', "-."},     {'O', "---"},
    {'P', ".--."},   {'Q', "--.-"},   {'R', ".-."},    {'S', "..."},    {'T', "-"},
    {'U', "..-"},    {'V', "...-"},   {'W', ".--"},    {'X', "-..-"},   {'Y', "-.--"},
    {'Z', "--.."},   {'0', "-----"},  {'1', ".----"},  {'2', "..---"},  {'3', "...--"},
    {'4', "....-"},  {'5', "....."},  {'6', "-...."},  {'7', "--..."},  {'8', "---.."},
    {'9', "----."},  {'.', ".-.-.-"}, {',', "--..--"}, {'?', "..--.."}, {'/', "-..-."},
    {'=', "-...-"},  {'-', "-....-"}, {'+', ".-.-."},  {'(', "-.--."},  {')', "-.--.-"},
    {'@', ".--.-."},
}};

}  // namespace

std::string_view MorsePattern(char c) {
  // Folds lower case onto the table's letters: 'e' and 'E' both give ".".
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const auto& [character, pattern] : kCodes) {
    if (character == c) return pattern;
  }
  return {};
}

char CharacterOfPattern(std::string_view pattern) {
  for (const auto& [character, code] : kCodes) {
    if (code == pattern) return character;
  }
  // An empty pattern also gives 0, since no table entry is empty.
  return 0;
}

int PatternUnits(std::string_view pattern) {
  if (pattern.empty()) return 0;
  // Starts with the one-unit gaps between elements; "-.-" gives 2, plus 3+1+3, so 9 units.
  int units = static_cast<int>(pattern.size()) - 1;
  for (char e : pattern) units += e == '-' ? 3 : 1;
  return units;
}

}  // namespace kirav::audio
