#pragma once
// Text that arrives in pieces (a followed file, a sound input, standard input) made ready for
// the text box or the decoder: whole characters as UTF-8, and, when chosen, lines broken at
// headers as they come.
//
// The encoding is decided once per file, by the rule of TextFromFileBytes: a byte-order mark
// at the start (UTF-8 dropped, UTF-16 converted); else the first bytes that are not ASCII
// decide between UTF-8 (valid) and Latin-1 (every byte one character), and the rest of the
// file is read alike. A character cut between two pieces waits for its other bytes.
//
// Broken at headers, the text up to the last line break is settled; the unfinished last line
// is given as a tail, broken as it reads so far, which the next piece replaces.
#include <string>
#include <string_view>

namespace kirav {

class TextFeed {
 public:
  struct Piece {
    std::string settled;  // text that follows what was settled before and does not change
    std::string tail;     // the unfinished line as it reads now; replaces the tail before
  };

  void SetBreakAtHeaders(bool on) { breakAtHeaders_ = on; }
  bool BreakAtHeaders() const { return breakAtHeaders_; }

  Piece Take(std::string_view bytes);
  // The end of the text: everything waiting is settled (a cut character as it stands).
  Piece Finish();
  // The unfinished line is given up (whoever shows it keeps it as it is); what arrives next
  // starts a line of its own.
  void DropTail() { line_.clear(); }
  // A new file: the encoding undecided again, nothing waiting.
  void StartOver();

 private:
  enum class Encoding { kUndecided, kUtf8, kLatin1, kUtf16Little, kUtf16Big };

  // The whole characters of raw_ as UTF-8; `atEnd` takes a cut character as it stands.
  std::string Convert(bool atEnd);
  Piece Lines(std::string text, bool atEnd);

  bool breakAtHeaders_ = false;
  bool atStart_ = true;  // a byte-order mark may stand here
  Encoding encoding_ = Encoding::kUndecided;
  std::string raw_;   // bytes not converted yet
  std::string line_;  // converted text after the last line break, when breaking at headers
};

}  // namespace kirav
