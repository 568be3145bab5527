#pragma once
// The beacon text box: a plain text editor whose paste inserts the clipboard's text directly.
// QPlainTextEdit's own paste first builds a document of the pasted text and then copies it
// block by block into its own, which for a pasted log of tens of thousands of lines costs
// about as much again as inserting the text. The result is the same text, one undo step.
#include <QPlainTextEdit>

namespace kirav {

class BeaconTextEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace kirav
