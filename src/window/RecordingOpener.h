#pragma once
// File > "Open recording...": the beacon decoded straight from audio into the text box.
#include <QString>
#include <functional>

class QPlainTextEdit;
class QWidget;

namespace kirav {

struct FileDialogs;

// Asks for a recording, decodes it off the user-interface thread behind a progress dialog
// with Cancel, and puts the recovered text (frames and chatter on lines of their own, a doubt
// line under a frame with unsure characters) in place of the box's text as one undo step.
// Cancel, or a file that cannot be read (told in a message box), leaves the text as it was.
// `keepGoing` (tests) hears the share done and cancels by returning false; by default the
// progress dialog's Cancel button does.
void OpenRecording(QWidget* parent, QPlainTextEdit* text, const FileDialogs& dialogs,
                   const std::function<bool(double)>& keepGoing = {});

}  // namespace kirav
