#include "files/WindowCapture.h"

// Placeholder until the capture is built.
namespace kirav {

CaptureSurface::CaptureSurface(QWidget* parent) : QWidget(parent) {}
void CaptureSurface::SetUp() { hide(); }
void CaptureSurface::PlaceOver(const QRect& innerArea) { setGeometry(innerArea); }
void CaptureSurface::CopyFrom(QWidget*) {}
void CaptureWindow(const CaptureContext&) {}

}  // namespace kirav
