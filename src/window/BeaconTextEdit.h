#pragma once
// The beacon text box: a plain text editor whose paste inserts the clipboard's text directly.
// QPlainTextEdit's own paste first builds a document of the pasted text and then copies it
// block by block into its own, which for a pasted log of tens of thousands of lines costs
// about as much again as inserting the text. The result is the same text, one undo step.
//
// The box lays out a line whole each time it draws it, so a line of megabytes (a file that
// never breaks its lines) would hold the window for seconds to minutes. Text with a line
// longer than kMaxLineLength is not taken in: a paste of it is refused and the operator told.
#include <QPlainTextEdit>
#include <QStringView>
#include <functional>

namespace kirav {

// Characters of the longest line the box takes: laid out and drawn well within a second
// (docs/performance.md); a pass of a one-line decoder is some ten thousand characters.
inline constexpr qsizetype kMaxLineLength = 128 * 1024;

// The length of the longest line of the text, lines broken at LF or CR.
qsizetype LongestLineLength(QStringView text);

// "Its longest line has 900000 characters; the text box takes lines of up to 131072. ..."
QString LineTooLongMessage(qsizetype length);

class BeaconTextEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

  // Told why a paste was refused.
  void SetRefusalNotice(std::function<void(const QString&)> notice) {
    refusalNotice_ = std::move(notice);
  }

 protected:
  void insertFromMimeData(const QMimeData* source) override;

 private:
  std::function<void(const QString&)> refusalNotice_;
};

}  // namespace kirav
