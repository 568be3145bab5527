#include "window/FileActions.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>

#include "decoding/AtomicFile.h"
#include "decoding/Csv.h"

namespace kirav {

QString DecodeFileBytes(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes);
}

std::filesystem::path FileSystemPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

TextFileResult ReadBeaconFile(const QString& path, qint64 limit) {
  TextFileResult result;
  QFile file(path);
  if (QFileInfo(path).isDir()) {
    result.error = QStringLiteral("It is a folder, not a file.");
    return result;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = file.errorString();
    return result;
  }
  const auto tooLarge = [&] {
    return QStringLiteral("The file is larger than %1 MB.").arg(limit / (1024 * 1024));
  };
  if (file.size() > limit) {
    result.error = tooLarge();
    return result;
  }
  // Read one byte past the limit, for files whose size is not known beforehand.
  const QByteArray bytes = file.read(limit + 1);
  if (file.error() != QFileDevice::NoError) {
    result.error = file.errorString();
    return result;
  }
  if (bytes.size() > limit) {
    result.error = tooLarge();
    return result;
  }
  result.ok = true;
  result.text = DecodeFileBytes(bytes);
  return result;
}

QString SaveRecordsCsv(const QString& path, const RecordTable& records) {
  const std::string csv = RecordsCsv(records);
  const std::filesystem::path target = FileSystemPath(path);
  errno = 0;
  if (WriteFileAtomically(target, {csv})) return {};
  if (errno == 0) return QStringLiteral("The file could not be written.");
  return QString::fromLocal8Bit(std::strerror(errno));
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
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open recording"), QString(),
                                        QStringLiteral("Recordings (*.wav *.flac *.ogg *.oga);;All files (*)"));
  };
  dialogs.showError = [](QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::warning(parent, title, message);
  };
  return dialogs;
}

std::optional<QString> OpenBeaconText(QWidget* parent, const FileDialogs& dialogs) {
  const QString path = dialogs.openPath(parent);
  if (path.isEmpty()) return std::nullopt;
  TextFileResult file = ReadBeaconFile(path);
  if (!file.ok) {
    dialogs.showError(
        parent, QStringLiteral("Open"),
        QStringLiteral("Cannot open %1:\n%2").arg(QDir::toNativeSeparators(path), file.error));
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
