#include "window/RecordBrowser.h"

#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>

#include "window/DisplayFormat.h"
#include "window/ValueBox.h"

namespace kirav {

RecordBrowser::RecordBrowser(QScrollBar* bar, QLineEdit* counter, std::function<int()> frameCount,
                             std::function<void(int)> showRecord)
    : QObject(bar),
      bar_(bar),
      counter_(counter),
      frameCount_(std::move(frameCount)),
      showRecord_(std::move(showRecord)) {
  bar_->setRange(1, 1);
  bar_->setValue(1);
  bar_->setSingleStep(1);
  bar_->setPageStep(1);
  bar_->setTracking(false);
  bar_->setEnabled(false);
  connect(bar_, &QScrollBar::valueChanged, this, &RecordBrowser::OnChange);
}

void RecordBrowser::Enable() { bar_->setEnabled(true); }

void RecordBrowser::SetLastRecord(int frameCount) {
  // A scroll bar keeps its minimum at or below its maximum, so the range never drops under
  // record 1; a smaller maximum moves the position back, which shows that record.
  bar_->setMaximum(std::max(1, frameCount));
}

int RecordBrowser::Position() const { return bar_->value(); }

void RecordBrowser::WriteCounter() {
  // With no frame counted there is no record to number.
  const int frames = frameCount_();
  ShowFromStart(*counter_, frames > 0 ? CounterText(Position(), frames) : QString());
}

void RecordBrowser::OnChange(int position) {
  WriteCounter();
  if (position > 0) showRecord_(position);
}

}  // namespace kirav
