#pragma once
// File > "Open recording..." and "Open IQ recording...": the beacon decoded straight from a
// recording into the text box.
#include <QString>
#include <functional>
#include <optional>

class QPlainTextEdit;
class QWidget;

namespace kirav {

struct FileDialogs;

// What a recording gave: the text for the box, and a line for the status line telling how
// many frames were found in which file.
struct RecoveredText {
  QString text;
  QString summary;
};

// Asks for a recording and decodes it on a thread of its own behind a progress dialog with
// Cancel: the recovered text (frames and chatter on lines of their own, a doubt line under a
// frame with unsure characters). Nothing when cancelled, or for a file that cannot be read
// (told in a message box). `keepGoing` (tests) hears the share done, on the decoding thread,
// and cancels by returning false; by default the progress dialog's Cancel button does.
std::optional<RecoveredText> DecodeRecording(QWidget* parent, const FileDialogs& dialogs,
                                             const std::function<bool(double)>& keepGoing = {});

// The same, the text put in place of the box's text as one undo step.
void OpenRecording(QWidget* parent, QPlainTextEdit* text, const FileDialogs& dialogs,
                   const std::function<bool(double)>& keepGoing = {});

// The same for an IQ recording (I and Q of an SDR's band, where the beacon may stand anywhere
// and drift with Doppler): a two-channel WAV or FLAC, or raw signed 16-bit I/Q pairs at a
// rate the dialogs ask for. A stereo file is read as IQ only when the operator says so.
std::optional<RecoveredText> DecodeIqRecording(QWidget* parent, const FileDialogs& dialogs,
                                               const std::function<bool(double)>& keepGoing = {});
void OpenIqRecording(QWidget* parent, QPlainTextEdit* text, const FileDialogs& dialogs,
                     const std::function<bool(double)>& keepGoing = {});

}  // namespace kirav
