#pragma once
// The doubt mask: a line directly under a frame line, made only of blanks and at least one
// '?'. Each '?' marks the character in the same column of the frame line above (columns
// counted on the line as received, blanks included) as unsure. Audio decoders write it; the
// decode pass ignores it, the line breaker keeps it under its frame and the doubtful rules
// honour it.
#include <string_view>

namespace kirav {

inline bool IsDoubtMaskLine(std::string_view line) {
  bool mark = false;
  for (char c : line) {
    if (c == '?') {
      mark = true;
    } else if (c != ' ' && c != '\r') {
      return false;
    }
  }
  return mark;
}

}  // namespace kirav
