#pragma once
// Takes one change of the beacon text box's document into the incremental decoder: only the
// lines the change touched are decoded again. Should the decoder not hold as many lines as the
// change implies, it takes the document's whole text afresh.
class QTextDocument;

namespace kirav {

class IncrementalDecoder;

// An edit as QTextDocument::contentsChange tells it: position and added length in characters.
void TakeDocumentEdit(IncrementalDecoder& decoder, const QTextDocument& document, int position,
                      int added);

}  // namespace kirav
