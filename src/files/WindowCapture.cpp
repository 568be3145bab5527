#include "files/WindowCapture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <string_view>

#include "decoding/AtomicFile.h"

namespace kirav {

CaptureSurface::CaptureSurface(QWidget* parent) : QWidget(parent) {}

void CaptureSurface::SetUp() {
  // Never shown; the copy lives in image_, which always measures the surface in pixels.
  hide();
}

void CaptureSurface::PlaceOver(const QRect& innerArea) { setGeometry(innerArea); }

void CaptureSurface::CopyFrom(QWidget* source) {
  if (width() <= 0 || height() <= 0) return;
  if (image_.size() != size()) {
    image_ = QImage(size(), QImage::Format_RGB32);
    image_.fill(Qt::white);
  }
  if (source == nullptr) return;
  // The widget tree is rendered afresh, so a control hidden just before is not in the picture.
  const QPixmap pixels = source->grab(QRect(QPoint(0, 0), size()));
  if (pixels.isNull()) return;
  QPainter painter(&image_);
  painter.drawPixmap(QRect(QPoint(0, 0), pixels.deviceIndependentSize().toSize()), pixels);
}

QString CapturePath(const QString& imagePath, const QDate& date) {
  return imagePath + "kirav_" + date.toString("ddMMyyyy") + ".bmp";
}

QString ConvertedPath(const QString& capturePath) {
  if (!capturePath.endsWith(".bmp")) return capturePath;
  return capturePath.chopped(4) + ".png";
}

QString FindConverter(const QString& programFolder) {
  if (!programFolder.isEmpty()) {
    const QFileInfo beside(QDir(programFolder).filePath("nconvert"));
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
  }
  return QStandardPaths::findExecutable("nconvert");
}

bool StartConverter(const QString& programFolder, const QString& capturePath) {
  const QString program = FindConverter(programFolder);
  if (program.isEmpty()) return false;
  // One argument per item and no shell: whatever the path holds, it stays one file name.
  const QStringList arguments{"-out", "png", "-colors", "256", "-quiet", "-D", capturePath};
  return QProcess::startDetached(program, arguments);
}

namespace {

// Empty when saved, else why not. Encoded in memory, then written beside and renamed over
// (never through a symbolic link), every byte checked, so a failed write never leaves a
// broken picture behind nor one that the converter would take for whole.
QString SaveBmp(const QImage& image, const QString& path) {
  if (image.isNull()) return QStringLiteral("There is no picture to save.");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP")) {
    return QStringLiteral("The picture could not be made.");
  }
  const AtomicWriteOutcome outcome = WriteFileAtomically(
      std::filesystem::path(QFile::encodeName(path).toStdString()),
      {std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))});
  return outcome.ok ? QString() : QString::fromStdString(outcome.reason);
}

void ShowConverterMissing(QWidget* parent) {
  QMessageBox box(QMessageBox::Information, "Error", "nconvert.exe not found", QMessageBox::Ok,
                  parent);
  box.exec();
}

}  // namespace

void CaptureWindow(const CaptureContext& context) {
  if (context.surface == nullptr) return;
  const auto setStatus = [&context](const QString& text) {
    if (context.showStatus) context.showStatus(text);
  };
  if (context.button != nullptr) context.button->hide();

  context.surface->CopyFrom(context.source);
  const QString capturePath = CapturePath(context.imagePath, context.date);
  if (const QString problem = SaveBmp(context.surface->Image(), capturePath); !problem.isEmpty()) {
    setStatus(capturePath + " not saved: " + problem);
    if (context.button != nullptr) context.button->show();
    return;
  }
  setStatus(capturePath + " saved");

  if (StartConverter(context.programFolder, capturePath)) {
    setStatus(ConvertedPath(capturePath) + " converted and saved");
  } else {
    ShowConverterMissing(context.source != nullptr ? context.source->window() : nullptr);
  }
  if (context.button != nullptr) context.button->show();
}

}  // namespace kirav
