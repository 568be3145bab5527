#pragma once
// Texts in the small read-only boxes (channel values, the record counter): always shown from
// their start, so that a sign or a leading digit is never cut off; a text that does not fit
// gets the whole of it as its tool tip.
#include <QString>

class QLineEdit;

namespace kirav {

// Whether the text fits the box's visible width.
bool TextFits(const QLineEdit& box, const QString& text);

// Writes the text and shows its start. The tool tip is `note` (may be empty), followed by the
// whole text when it does not fit.
void ShowFromStart(QLineEdit& box, const QString& text, const QString& note = {});

}  // namespace kirav
