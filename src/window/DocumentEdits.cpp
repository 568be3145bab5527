#include "window/DocumentEdits.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstddef>
#include <string>

#include "decoding/IncrementalDecoder.h"

namespace kirav {
namespace {

// The text of the blocks from `first` to `last` as QTextDocument::toPlainText gives it, lines
// joined with LF: a no-break space is a blank, a line separator a line break. Read in one go
// from the document's fragments, which for a pasted text of many lines costs a fraction of
// reading it block by block.
std::string PlainBlocksText(const QTextBlock& first, const QTextBlock& last) {
  QTextCursor range(first);
  range.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
  QString text = range.selectedText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::Nbsp, QLatin1Char(' '));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text.toStdString();
}

}  // namespace

void TakeDocumentEdit(IncrementalDecoder& decoder, const QTextDocument& document, int position,
                      int added) {
  // The changed lines are the blocks from the edit's start to its end; the blocks after them
  // are the old lines after the edit, as many as there were.
  const int blocks = document.blockCount();
  const QTextBlock first = document.findBlock(std::max(position, 0));
  const QTextBlock last =
      document.findBlock(std::clamp(position + added, 0, document.characterCount() - 1));
  bool taken = false;
  if (first.isValid() && last.isValid() && last.blockNumber() >= first.blockNumber()) {
    const auto from = static_cast<std::size_t>(first.blockNumber());
    const auto after = static_cast<std::size_t>(blocks - 1 - last.blockNumber());
    if (decoder.LineCount() >= from + after + 1) {
      // One text with LFs counts as its lines.
      const std::string lines[] = {PlainBlocksText(first, last)};
      decoder.ReplaceLines(from, decoder.LineCount() - after - from, lines);
      taken = true;
    }
  }
  if (!taken) decoder.Reset(document.toPlainText().toStdString());
}

}  // namespace kirav
