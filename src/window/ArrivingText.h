#pragma once
// Text arriving from a followed file or a sound input, added at the end of the text box (the
// operator's cursor stays where it is). Whole characters go in as they come; broken at
// headers, the unfinished last line shows as it reads so far and is rewritten as it grows.
#include <QString>
#include <QTextCursor>
#include <functional>
#include <string_view>

#include "decoding/TextFeed.h"

class QPlainTextEdit;

namespace kirav {

class ArrivingText {
 public:
  // `replaceText` puts a text in place of the whole box (one undo step); `arrived` hears that
  // text went in.
  ArrivingText(QPlainTextEdit* box, std::function<void(const QString&)> replaceText,
               std::function<void()> arrived);

  void SetBreakAtHeaders(bool on) { feed_.SetBreakAtHeaders(on); }
  bool BreakAtHeaders() const { return feed_.BreakAtHeaders(); }

  void Append(std::string_view bytes);
  // The start of a file that is read again from its beginning: in place of the box's text.
  void StartOver(std::string_view bytes);
  // The end of what arrives: the unfinished line stays as it shows.
  void Finish();

 private:
  // The end of the box where the unfinished line shows (an empty selection when none does).
  QTextCursor TailCursor() const;
  // Whether the end of the box still reads as the unfinished line shown there.
  bool TailIntact() const;
  void Show(const TextFeed::Piece& piece);

  QPlainTextEdit* box_;
  std::function<void(const QString&)> replaceText_;
  std::function<void()> arrived_;
  TextFeed feed_;
  // The unfinished line as it shows at the end of the box.
  QString shownTail_;
};

}  // namespace kirav
