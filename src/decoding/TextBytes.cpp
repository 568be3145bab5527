/*
 * Turns a file's bytes into UTF-8 text. TextFromFileBytes takes one path: a UTF-16 byte-order mark
 * sends the rest through AppendUtf16; otherwise a UTF-8 mark is stripped, and the bytes are kept
 * if IsValidUtf8 accepts them or re-encoded one by one as Latin-1. Every conversion ends in
 * AppendUtf8. WholeUtf8Length serves callers that read in pieces, by finding where a cut character
 * begins.
 */
#include "decoding/TextBytes.h"

#include <cstdint>

namespace kirav {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::string FromLatin1(std::string_view bytes) {
  std::string out;
  // Each Latin-1 byte takes at most two UTF-8 bytes.
  out.reserve(bytes.size() * 2);
  for (char byte : bytes) AppendUtf8(static_cast<unsigned char>(byte), out);
  return out;
}

}  // namespace

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // For example, U+00E9 gives 0xC3 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::size_t AppendUtf16(std::string_view bytes, bool bigEndian, bool atEnd, std::string& out) {
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    // In little-endian order the second byte is high: bytes 41 00 give 0x0041.
    return bigEndian ? static_cast<char32_t>(first << 8 | second)
                     : static_cast<char32_t>(second << 8 | first);
  };
  std::size_t i = 0;
  while (i + 1 < bytes.size()) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00) {
      // A high surrogate needs four bytes, so this means its low unit is not all there yet.
      if (i + 3 >= bytes.size()) {
        if (!atEnd) break;  // the low surrogate is still to come
        AppendUtf8(kReplacement, out);
        i += 2;
        continue;
      }
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
        i += 4;
      } else {
        AppendUtf8(kReplacement, out);
        // Only the high unit is replaced; the unit after it is read again on its own.
        i += 2;
      }
    } else {
      // A low surrogate with no high one before it becomes U+FFFD.
      AppendUtf8(u >= 0xDC00 && u < 0xE000 ? kReplacement : u, out);
      i += 2;
    }
  }
  if (atEnd && i < bytes.size()) {  // an odd last byte
    AppendUtf8(kReplacement, out);
    i = bytes.size();
  }
  return i;
}

std::size_t WholeUtf8Length(std::string_view bytes) {
  const std::size_t size = bytes.size();
  // A cut character's lead byte lies at most three bytes from the end.
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // For example, bytes ending E2 82 find E2 at back 2; its length of 3 is more than 2, so both
    // bytes wait for the next piece.
    return length > back ? size - back : size;
  }
  return size;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t size = bytes.size();
  const auto at = [&bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < size) {
    const unsigned char lead = at(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 are left out because they can only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong form
      if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // no overlong form
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      return false;
    }
    // A character cut by the end makes the whole input invalid.
    if (i + length > size) return false;
    if (at(i + 1) < low || at(i + 1) > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if ((at(i + k) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::string TextFromFileBytes(std::string bytes) {
  const std::string_view view = bytes;
  if (view.starts_with(kUtf16LittleMark) || view.starts_with(kUtf16BigMark)) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    // Both UTF-16 marks are two bytes, so skipping by either size drops the mark.
    AppendUtf16(view.substr(kUtf16BigMark.size()), view.starts_with(kUtf16BigMark), true, out);
    return out;
  }
  if (view.starts_with(kUtf8Mark)) bytes.erase(0, kUtf8Mark.size());
  if (IsValidUtf8(bytes)) return bytes;
  return FromLatin1(bytes);
}

}  // namespace kirav
