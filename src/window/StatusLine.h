#pragma once
// The status line at the bottom of the window. Each writer shows its own message; the newest
// message wins and stays until its writer withdraws it or another replaces it. Below every
// message lies the quiet hint (to break lines at headers): shown only while no message is.
#include <QString>

class QLineEdit;

namespace kirav {

class StatusLine {
 public:
  enum class Source {
    kConfiguration,  // conf.ini could not be read
    kFramesNotKept,  // frames past the last one kept
    kFollowing,      // the followed file
    kCapture,        // the picture of the window
    kTextRefused,    // a paste the text box did not take
    kRecording,      // what an opened recording gave
  };

  explicit StatusLine(QLineEdit* line) : line_(line) {}

  void Show(Source source, const QString& text);
  // Takes the source's message away if it is the one shown.
  void Withdraw(Source source);
  // The hint shown while no message is; empty for none.
  void SetHint(const QString& hint);

  QString Text() const;
  QLineEdit* Widget() const { return line_; }

 private:
  void Write();

  QLineEdit* line_;
  bool hasMessage_ = false;
  Source source_ = Source::kConfiguration;
  QString message_;
  QString hint_;
};

}  // namespace kirav
