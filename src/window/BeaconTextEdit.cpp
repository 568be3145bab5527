#include "window/BeaconTextEdit.h"

#include <QMimeData>

namespace kirav {

void BeaconTextEdit::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly() || source == nullptr) return;
  const QString text = source->text();
  if (text.isNull()) return;
  // Inserted at the text cursor, replacing the selection, as one edit.
  insertPlainText(text);
  ensureCursorVisible();
}

}  // namespace kirav
