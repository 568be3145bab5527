#include "window/StatusLine.h"

#include <QLineEdit>

#include "window/ValueBox.h"

namespace kirav {

void StatusLine::Show(Source source, const QString& text) {
  hasMessage_ = true;
  source_ = source;
  message_ = text;
  Write();
}

void StatusLine::Withdraw(Source source) {
  if (!hasMessage_ || source_ != source) return;
  hasMessage_ = false;
  message_.clear();
  Write();
}

void StatusLine::SetHint(const QString& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  if (!hasMessage_) Write();
}

QString StatusLine::Text() const { return line_->text(); }

void StatusLine::Write() {
  const QString& text = hasMessage_ ? message_ : hint_;
  if (hasMessage_ && source_ == Source::kTextRefused) {
    // Why a paste was refused reads from its start, the whole of it in the tool tip.
    ShowFromStart(*line_, text);
  } else {
    line_->setToolTip(QString());
    if (line_->text() != text) line_->setText(text);
  }
}

}  // namespace kirav
