/*
 * Reads beacon text files and writes the record table as CSV for the File menu, with every dialog
 * reached through a FileDialogs table of functions so that another set can be put in. Reading goes
 * from a Qt path through FileSystemPath and ReadRegularFile, which is bounded by a byte limit, and
 * then to text by TextFromFileBytes. Saving renders the records with RecordsCsv and hands the
 * string to WriteFileAtomically. OpenBeaconText and SaveCsvAs join a dialog, the file work and an
 * error dialog. An empty path from a dialog means cancel and does nothing. A failure names the
 * path with native separators together with the reason.
 */
#include "window/FileActions.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

#include "decoding/AtomicFile.h"
#include "decoding/Csv.h"
#include "decoding/FileIO.h"
#include "decoding/TextBytes.h"
#include "decoding/audio/IqInput.h"
#include "window/BeaconTextEdit.h"

namespace kirav {

QString DecodeFileBytes(const QByteArray& bytes) {
  return QString::fromStdString(TextFromFileBytes(bytes.toStdString()));
}

// QFile::encodeName gives the path in the file system's local 8-bit encoding, and the
// std::filesystem path is built from those bytes as they are.
std::filesystem::path FileSystemPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

TextFileResult ReadBeaconFile(const QString& path, qint64 limit) {
  TextFileResult result;
  // The limit is passed down so that reading stops at the size cap rather than after reading the
  // whole file.
  FileContent file = ReadRegularFile(FileSystemPath(path), static_cast<std::size_t>(limit));
  if (!file.ok) {
    result.error = QString::fromStdString(file.reason);
    return result;
  }
  result.ok = true;
  result.text = QString::fromStdString(TextFromFileBytes(std::move(file.bytes)));
  return result;
}

QString SaveRecordsCsv(const QString& path, const RecordTable& records) {
  const std::string csv = RecordsCsv(records);
  const AtomicWriteOutcome outcome =
      WriteFileAtomically(FileSystemPath(path), {csv}, {.syncToDisk = true});
  // An empty string is the success value, which SaveCsvAs tests with isEmpty.
  return outcome.ok ? QString() : QString::fromStdString(outcome.reason);
}

FileDialogs FileDialogs::System() {
  FileDialogs dialogs;
  dialogs.openPath = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), QString(),
                                        QStringLiteral("Text files (*.txt *.log);;All files (*)"));
  };
  dialogs.savePath = [](QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save CSV"), QString(),
                                        QStringLiteral("CSV files (*.csv);;All files (*)"));
  };
  dialogs.openRecordingPath = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Open recording"), QString(),
        QStringLiteral("Recordings (*.wav *.flac *.ogg *.oga);;All files (*)"));
  };
  dialogs.openIqRecordingPath = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Open IQ recording"), QString(),
        QStringLiteral("IQ recordings (*.wav *.flac *.raw *.iq *.cs16);;All files (*)"));
  };
  // The operator can only pick an integer from kLowestIqRate to kHighestIqRate in steps of 1,
  // starting at 48000. The chosen int becomes the optional double on return.
  dialogs.iqSampleRate = [](QWidget* parent, const QString& path) -> std::optional<double> {
    // What SDR programs record at audio width; anything else the operator types in.
    constexpr int kUsualRate = 48000;
    bool ok = false;
    const int rate = QInputDialog::getInt(
        parent, QStringLiteral("IQ sample rate"),
        QStringLiteral("%1 has no header: it is read as raw signed 16-bit I/Q pairs.\n"
                       "Sample rate (Hz):")
            .arg(QFileInfo(path).fileName()),
        kUsualRate, static_cast<int>(audio::kLowestIqRate), static_cast<int>(audio::kHighestIqRate),
        1, &ok);
    // Cancel, or closing the dialog, leaves ok false and so gives no rate.
    if (!ok) return std::nullopt;
    return rate;
  };
  dialogs.showError = [](QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::warning(parent, title, message);
  };
  return dialogs;
}

std::optional<QString> OpenBeaconText(QWidget* parent, const FileDialogs& dialogs) {
  const QString path = dialogs.openPath(parent);
  // An empty path means the operator cancelled, so no error is shown.
  if (path.isEmpty()) return std::nullopt;
  TextFileResult file = ReadBeaconFile(path);
  if (!file.ok) {
    dialogs.showError(
        parent, QStringLiteral("Open"),
        QStringLiteral("Cannot open %1:\n%2").arg(QDir::toNativeSeparators(path), file.error));
    return std::nullopt;
  }
  // The file is refused a second time when its longest line is over kMaxLineLength, even though it
  // was read. The message has the same title and form as a read failure.
  if (const qsizetype longest = LongestLineLength(file.text); longest > kMaxLineLength) {
    dialogs.showError(parent, QStringLiteral("Open"),
                      QStringLiteral("Cannot open %1:\n%2")
                          .arg(QDir::toNativeSeparators(path), LineTooLongMessage(longest)));
    return std::nullopt;
  }
  return std::move(file.text);
}

void SaveCsvAs(QWidget* parent, const FileDialogs& dialogs, const RecordTable& records) {
  const QString path = dialogs.savePath(parent);
  if (path.isEmpty()) return;
  const QString error = SaveRecordsCsv(path, records);
  if (!error.isEmpty()) {
    dialogs.showError(
        parent, QStringLiteral("Save CSV"),
        QStringLiteral("Cannot save %1:\n%2").arg(QDir::toNativeSeparators(path), error));
  }
}

}  // namespace kirav
