#include "window/ArrivingText.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

namespace kirav {

ArrivingText::ArrivingText(QPlainTextEdit* box, std::function<void(const QString&)> replaceText,
                           std::function<void()> arrived)
    : box_(box), replaceText_(std::move(replaceText)), arrived_(std::move(arrived)) {}

void ArrivingText::Append(std::string_view bytes) {
  if (!TailIntact()) {
    // The operator has changed the unfinished line meanwhile: it stays as they left it, and
    // what arrives now starts a line piece of its own.
    feed_.DropTail();
    shownTail_.clear();
  }
  Show(feed_.Take(bytes));
  arrived_();
}

void ArrivingText::StartOver(std::string_view bytes) {
  feed_.StartOver();
  const TextFeed::Piece piece = feed_.Take(bytes);
  shownTail_ = QString::fromStdString(piece.tail);
  replaceText_(QString::fromStdString(piece.settled) + shownTail_);
  arrived_();
}

void ArrivingText::Finish() {
  if (!TailIntact()) {
    feed_.DropTail();
    shownTail_.clear();
  }
  Show(feed_.Finish());
  shownTail_.clear();
}

QTextCursor ArrivingText::TailCursor() const {
  QTextCursor end(box_->document());
  end.movePosition(QTextCursor::End);
  if (end.position() >= shownTail_.size()) {
    end.setPosition(end.position() - int(shownTail_.size()), QTextCursor::KeepAnchor);
  }
  return end;
}

bool ArrivingText::TailIntact() const {
  if (shownTail_.isEmpty()) return true;
  QString shown = TailCursor().selectedText();
  shown.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return shown == shownTail_;
}

void ArrivingText::Show(const TextFeed::Piece& piece) {
  const QString text = QString::fromStdString(piece.settled + piece.tail);
  // The tail shown before is rewritten with what arrived.
  QTextCursor tail = TailCursor();
  const bool same = text == shownTail_;
  shownTail_ = QString::fromStdString(piece.tail);
  if (!same) tail.insertText(text);
}

}  // namespace kirav
