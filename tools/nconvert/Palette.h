#pragma once
// The conversion itself, apart from the command line.
#include <QImage>
#include <QString>

namespace nconvert {

enum class Outcome { kDone, kUnreadable, kUnwritable };

// `input` with its ".bmp" ending replaced by ".png"; ".png" added when it ends otherwise.
QString OutputPath(const QString& input);

// `image` as an 8-bit indexed picture of at most `maxColours` colours. A picture with that few
// colours keeps them exactly; a richer one gets its most used colours, each pixel the nearest.
QImage ReduceColours(const QImage& image, int maxColours);

// Reads `input`, writes the reduced picture as PNG to `output` (whole or not at all).
Outcome ConvertToPng(const QString& input, const QString& output, int maxColours);

}  // namespace nconvert
