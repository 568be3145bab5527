/*
 * Measures lines and guards the box's paste: a paste whose longest line is too long is refused
 * whole with a message, and any other is inserted as plain text.
 */
#include "window/BeaconTextEdit.h"

#include <QMimeData>
#include <algorithm>

namespace kirav {

qsizetype LongestLineLength(QStringView text) {
  qsizetype longest = 0;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    // For "ab\r\ncd" the breaks at 2 and 3 give lengths 2 and 0, and the end at 6 gives 2; CR LF
    // counts as two breaks, which adds only an empty line.
    if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
    longest = std::max(longest, i - start);
    start = i + 1;
  }
  return longest;
}

QString LineTooLongMessage(qsizetype length) {
  return QStringLiteral(
             "Its longest line has %1 characters; the text box takes lines of up to %2. "
             "kirav-decode --split --text FILE writes it with every frame on a line of its own.")
      .arg(length)
      .arg(kMaxLineLength);
}

void BeaconTextEdit::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly() || source == nullptr) return;
  const QString text = source->text();
  if (text.isNull()) return;
  if (const qsizetype longest = LongestLineLength(text); longest > kMaxLineLength) {
    if (refusalNotice_)
      refusalNotice_(QStringLiteral("Not pasted. ") + LineTooLongMessage(longest));
    return;
  }
  // Inserted at the text cursor, replacing the selection, as one edit.
  insertPlainText(text);
  ensureCursorVisible();
}

}  // namespace kirav
