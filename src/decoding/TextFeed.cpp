#include "decoding/TextFeed.h"

#include "decoding/LineBreaker.h"
#include "decoding/TextBytes.h"

namespace kirav {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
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

// How much of the bytes ends with a whole UTF-8 character: a character cut by the end of a
// piece waits for the rest of its bytes.
std::size_t WholeUtf8Length(std::string_view bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

std::size_t FirstNonAscii(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return i;
  }
  return bytes.size();
}

}  // namespace

void TextFeed::StartOver() {
  atStart_ = true;
  encoding_ = Encoding::kUndecided;
  raw_.clear();
  line_.clear();
}

TextFeed::Piece TextFeed::Take(std::string_view bytes) {
  raw_ += bytes;
  return Lines(Convert(false), false);
}

TextFeed::Piece TextFeed::Finish() {
  Piece piece = Lines(Convert(true), true);
  StartOver();
  return piece;
}

std::string TextFeed::Convert(bool atEnd) {
  if (atStart_) {
    // A byte-order mark cut by the end of the piece waits for its other bytes.
    const bool maybeMark = kUtf8Mark.starts_with(raw_) || kUtf16LittleMark.starts_with(raw_) ||
                           kUtf16BigMark.starts_with(raw_);
    if (raw_.size() < kUtf8Mark.size() && maybeMark && !atEnd) return {};
    atStart_ = false;
    if (raw_.starts_with(kUtf8Mark)) {
      raw_.erase(0, kUtf8Mark.size());
      encoding_ = Encoding::kUtf8;
    } else if (raw_.starts_with(kUtf16LittleMark) || raw_.starts_with(kUtf16BigMark)) {
      encoding_ = raw_.starts_with(kUtf16BigMark) ? Encoding::kUtf16Big : Encoding::kUtf16Little;
      raw_.erase(0, kUtf16LittleMark.size());
    }
  }
  std::string text;
  if (encoding_ == Encoding::kUndecided) {
    // ASCII reads alike in every encoding; the first other bytes decide.
    const std::size_t ascii = FirstNonAscii(raw_);
    text = raw_.substr(0, ascii);
    raw_.erase(0, ascii);
    if (raw_.empty()) return text;
    const std::size_t whole = WholeUtf8Length(raw_);
    if (whole == 0 && !atEnd) return text;  // one cut character: wait for the rest of it
    encoding_ = IsValidUtf8(std::string_view(raw_).substr(0, whole == 0 ? raw_.size() : whole))
                    ? Encoding::kUtf8
                    : Encoding::kLatin1;
  }
  switch (encoding_) {
    case Encoding::kUndecided:
    case Encoding::kUtf8: {
      // Bytes that are not UTF-8 stay as they are: the text box shows them as U+FFFD.
      const std::size_t whole = atEnd ? raw_.size() : WholeUtf8Length(raw_);
      text.append(raw_, 0, whole);
      raw_.erase(0, whole);
      break;
    }
    case Encoding::kLatin1:
      for (const char byte : raw_) AppendUtf8(static_cast<unsigned char>(byte), text);
      raw_.clear();
      break;
    case Encoding::kUtf16Little:
    case Encoding::kUtf16Big: {
      const bool big = encoding_ == Encoding::kUtf16Big;
      const auto unit = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(raw_[i]);
        const auto second = static_cast<unsigned char>(raw_[i + 1]);
        return big ? static_cast<char32_t>(first << 8 | second)
                   : static_cast<char32_t>(second << 8 | first);
      };
      std::size_t i = 0;
      while (i + 1 < raw_.size()) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00) {
          if (i + 3 >= raw_.size()) {
            if (!atEnd) break;  // the low surrogate is still to come
            AppendUtf8(kReplacement, text);
            i += 2;
            continue;
          }
          const char32_t low = unit(i + 2);
          if (low >= 0xDC00 && low < 0xE000) {
            AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), text);
            i += 4;
          } else {
            AppendUtf8(kReplacement, text);
            i += 2;
          }
        } else {
          AppendUtf8(u >= 0xDC00 && u < 0xE000 ? kReplacement : u, text);
          i += 2;
        }
      }
      raw_.erase(0, i);
      if (atEnd && !raw_.empty()) {  // an odd last byte
        AppendUtf8(kReplacement, text);
        raw_.clear();
      }
      break;
    }
  }
  return text;
}

TextFeed::Piece TextFeed::Lines(std::string text, bool atEnd) {
  Piece piece;
  if (!breakAtHeaders_ && line_.empty()) {
    piece.settled = std::move(text);
    return piece;
  }
  line_ += text;
  const std::size_t lf = atEnd ? line_.size() - 1 : line_.rfind('\n');
  if (lf != std::string::npos && !line_.empty()) {
    piece.settled = BreakLinesAtHeaders(std::string_view(line_).substr(0, lf + 1));
    line_.erase(0, lf + 1);
  }
  if (!line_.empty()) {
    if (breakAtHeaders_) {
      piece.tail = BreakLinesAtHeaders(line_);
    } else {
      // Breaking was switched off with a line waiting: it goes as it stands.
      piece.settled += line_;
      line_.clear();
    }
  }
  return piece;
}

}  // namespace kirav
