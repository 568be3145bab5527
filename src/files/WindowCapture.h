#pragma once
// Saving a picture of the main window, and handing it to the PNG converter.
#include <QDate>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

namespace kirav {

// The capture surface. Never shown; it keeps the latest copy of the window.
class CaptureSurface : public QWidget {
 public:
  explicit CaptureSurface(QWidget* parent);

  // The last steps of start-up: hidden, keeping its image, measuring in pixels.
  void SetUp();
  // On every resize of the window: covers the whole inner area.
  void PlaceOver(const QRect& innerArea);
  // Copies the pixels of `source` (the window's inner area, controls included).
  void CopyFrom(QWidget* source);
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};

struct CaptureContext {
  QWidget* source = nullptr;          // the window's inner area
  QWidget* button = nullptr;          // the "S" button
  std::function<void(const QString&)> showStatus;  // tells the status line
  CaptureSurface* surface = nullptr;
  QString imagePath;                  // from conf.ini
  QString programFolder;              // where the converter is looked for first
  QDate date;                         // today
};

// The click of the capture button.
void CaptureWindow(const CaptureContext& context);

// `imagePath` + "kirav_" + DDMMYYYY + ".bmp"; an empty `imagePath` names the current folder.
QString CapturePath(const QString& imagePath, const QDate& date);
// The picture the converter leaves: the ".bmp" at the end becomes ".png", nothing else changes.
QString ConvertedPath(const QString& capturePath);
// `programFolder`/nconvert when it is there and executable, else the first on PATH; empty if none.
QString FindConverter(const QString& programFolder);
// Starts the converter on `capturePath` without waiting for it; false when it cannot be started.
bool StartConverter(const QString& programFolder, const QString& capturePath);

}  // namespace kirav
