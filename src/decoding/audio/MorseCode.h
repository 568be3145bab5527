#pragma once
// International Morse code: the keying of each character the beacon and its operators send.
#include <string_view>

namespace kirav::audio {

// The elements of a character, '.' and '-'; empty for a character without a code.
std::string_view MorsePattern(char c);

// The character keyed as `pattern`, or 0 when no character has that code.
char CharacterOfPattern(std::string_view pattern);

// The length of a pattern in dot units: a dot is 1, a dash 3, and 1 between elements.
int PatternUnits(std::string_view pattern);

}  // namespace kirav::audio
