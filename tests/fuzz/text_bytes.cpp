// The rule that turns a file's bytes into text, over any bytes: the text is always valid
// UTF-8; valid UTF-8 stays as it is; a UTF-8 byte-order mark in front changes nothing but
// itself; and a text written out again as UTF-16 with a byte-order mark, in either byte
// order, reads back as the same text. Where the whole file decides the encoding as its first
// bytes do (a byte-order mark, or valid UTF-8 throughout), the same bytes arriving in pieces
// read as the whole file does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "decoding/TextBytes.h"
#include "decoding/TextFeed.h"

namespace {

using kirav::IsValidUtf8;
using kirav::TextFromFileBytes;

// Valid UTF-8 as UTF-16 code units, each written with `bigEndian` byte order.
std::string ToUtf16(std::string_view utf8, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  const auto put = [&](std::uint32_t unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
    i += length;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = TextFromFileBytes(bytes);
  FUZZ_CHECK(IsValidUtf8(text));

  const std::string_view view = bytes;
  const bool marked = view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF") ||
                      view.starts_with("\xEF\xBB\xBF");
  if (!marked && IsValidUtf8(bytes)) FUZZ_CHECK(text == bytes);
  if (!marked) FUZZ_CHECK(TextFromFileBytes("\xEF\xBB\xBF" + bytes) == text);
  for (const bool bigEndian : {false, true}) {
    FUZZ_CHECK(TextFromFileBytes(ToUtf16(text, bigEndian)) == text);
  }

  const bool utf16 = view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF");
  if (utf16 || IsValidUtf8(view.starts_with("\xEF\xBB\xBF") ? view.substr(3) : view)) {
    kirav::TextFeed feed;
    std::string arrived;
    const std::size_t piece = size == 0 ? 1 : data[0] % 7 + 1;
    for (std::size_t at = 0; at < size; at += piece) {
      arrived += feed.Take(view.substr(at, piece)).settled;
    }
    arrived += feed.Finish().settled;
    FUZZ_CHECK(arrived == text);
  }
  return 0;
}
