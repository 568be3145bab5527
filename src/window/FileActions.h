#pragma once
// The "File" menu's work: reading a beacon text file, and saving the records as CSV.
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "decoding/RecordTable.h"

class QWidget;

namespace kirav {

inline constexpr qint64 kMaxBeaconFileSize = 16 * 1024 * 1024;

struct TextFileResult {
  bool ok = false;
  QString text;
  QString error;  // why the file could not be taken, when not ok
};

// Bytes of a beacon text file as text, by the rule of TextFromFileBytes: a UTF-8 byte-order
// mark dropped, UTF-16 with its byte-order mark converted, else UTF-8, or Latin-1 when the
// bytes are not valid UTF-8.
QString DecodeFileBytes(const QByteArray& bytes);

// A path the user or conf.ini gave, as the file system's own bytes.
std::filesystem::path FileSystemPath(const QString& path);

// Reads a whole regular file of at most `limit` bytes. A named pipe, a device or a folder is
// refused at once, with the reason, and never waited for.
TextFileResult ReadBeaconFile(const QString& path, qint64 limit = kMaxBeaconFileSize);

// Writes the records in the command-line decoder's CSV, replacing the file at once (see
// WriteFileAtomically: a read-only file, or one with other hard links, is refused); the
// reason when it failed, empty on success.
QString SaveRecordsCsv(const QString& path, const RecordTable& records);

// The dialogs of the menu; tests put their own in.
struct FileDialogs {
  // The chosen file, or an empty text when the operator cancels.
  std::function<QString(QWidget* parent)> openPath;
  std::function<QString(QWidget* parent)> savePath;
  std::function<QString(QWidget* parent)> openRecordingPath;
  std::function<QString(QWidget* parent)> openIqRecordingPath;
  // The sample rate of raw 16-bit I/Q pairs (a file without a header says none), or nothing
  // when the operator cancels.
  std::function<std::optional<double>(QWidget* parent, const QString& path)> iqSampleRate;
  std::function<void(QWidget* parent, const QString& title, const QString& message)> showError;

  static FileDialogs System();
};

// "Open": the chosen file's text, or nothing when cancelled or unreadable (after telling why).
std::optional<QString> OpenBeaconText(QWidget* parent, const FileDialogs& dialogs);
// "Save CSV...": asks for a file and writes the records to it, telling when that failed.
void SaveCsvAs(QWidget* parent, const FileDialogs& dialogs, const RecordTable& records);

}  // namespace kirav
