#pragma once
// The record browser: the scroll bar that picks a record and the counter beside it.
#include <QObject>
#include <functional>

class QLineEdit;
class QScrollBar;

namespace kirav {

class RecordBrowser : public QObject {
 public:
  // `frameCount` gives the number of counted frames; `showRecord` shows a record by number.
  RecordBrowser(QScrollBar* bar, QLineEdit* counter, std::function<int()> frameCount,
                std::function<void(int)> showRecord);

  // The bar starts disabled at record 1; moves go one record at a time, and nothing follows
  // a drag of the thumb until it is let go.
  void Enable();
  // Records 1 to frameCount. With no frame counted the bar stays at record 1 and the
  // counter is empty.
  void SetLastRecord(int frameCount);
  int Position() const;
  // Writes "#position / frames" into the counter, nothing when no frame is counted.
  void WriteCounter();

 private:
  void OnChange(int position);

  QScrollBar* bar_;
  QLineEdit* counter_;
  std::function<int()> frameCount_;
  std::function<void(int)> showRecord_;
};

}  // namespace kirav
