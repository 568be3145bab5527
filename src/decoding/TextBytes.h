#pragma once
// How the bytes of a beacon text file (or of standard input) become text. The window's
// File > Open, conf.ini and the command-line decoder all read files by this one rule.
#include <string>
#include <string_view>

namespace kirav {

// The text of a file's bytes, as UTF-8:
//  - a UTF-8 byte-order mark at the start is dropped;
//  - with a UTF-16 byte-order mark (either byte order) the bytes are UTF-16 text: it is
//    converted, and a lone surrogate or an odd last byte becomes U+FFFD;
//  - other bytes that are valid UTF-8 stay as they are;
//  - anything else is Latin-1: every byte is one character.
std::string TextFromFileBytes(std::string bytes);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace kirav
