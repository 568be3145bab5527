#include "decoding/TextFeed.h"

#include "decoding/LineBreaker.h"
#include "decoding/TextBytes.h"

namespace kirav {
namespace {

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
      // Dropped, and the bytes decide as in an unmarked file (as a whole file is read).
      raw_.erase(0, kUtf8Mark.size());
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
      raw_.erase(0, AppendUtf16(raw_, encoding_ == Encoding::kUtf16Big, atEnd, text));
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
