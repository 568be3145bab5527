#include "window/ValueBox.h"

#include <QLineEdit>

namespace kirav {

bool TextFits(const QLineEdit& box, const QString& text) {
  // The line edit keeps a margin of two pixels on either side of its text.
  constexpr int kInnerMargins = 4;
  const QMargins margins = box.textMargins();
  const int room = box.contentsRect().width() - margins.left() - margins.right() - kInnerMargins;
  return box.fontMetrics().horizontalAdvance(text) <= room;
}

void ShowFromStart(QLineEdit& box, const QString& text, const QString& note) {
  if (box.text() != text) box.setText(text);
  box.setCursorPosition(0);
  QString tip = note;
  if (!TextFits(box, text)) {
    if (!tip.isEmpty()) tip += QLatin1Char('\n');
    tip += text;
  }
  if (box.toolTip() != tip) box.setToolTip(tip);
}

}  // namespace kirav
