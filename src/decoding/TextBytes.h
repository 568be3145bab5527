#pragma once
// How the bytes of a beacon text file (or of standard input) become text. The window's
// File > Open, conf.ini and the command-line decoder all read files by this one rule.
#include <cstddef>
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

// The byte-order marks a text file may open with.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// Appends a character as UTF-8.
void AppendUtf8(char32_t c, std::string& out);

// Appends UTF-16 bytes (without their byte-order mark) as UTF-8 and returns how many bytes it
// took. A lone surrogate becomes U+FFFD. Unless `atEnd`, a surrogate pair or a unit cut by the
// end of the bytes is left for the next call; at the end an odd last byte becomes U+FFFD.
std::size_t AppendUtf16(std::string_view bytes, bool bigEndian, bool atEnd, std::string& out);

// How much of the bytes ends with a whole UTF-8 character: a character cut by the end of a
// piece waits for the rest of its bytes.
std::size_t WholeUtf8Length(std::string_view bytes);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace kirav
