#pragma once
// The conversion itself, apart from the command line.
#include <QImage>
#include <QString>
#include <cstddef>
#include <string>

namespace nconvert {

enum class Outcome { kDone, kUnreadable, kUnwritable };

// The largest input picture file the converter reads.
inline constexpr std::size_t kMaxInputSize = 256 * 1024 * 1024;

struct Conversion {
  Outcome outcome = Outcome::kDone;
  std::string reason;  // why not, when not done
};

// `input` with its ".bmp" ending replaced by ".png"; ".png" added when it ends otherwise.
QString OutputPath(const QString& input);

// `image` as an 8-bit indexed picture of at most `maxColours` colours. A picture with that few
// colours keeps them exactly; a richer one gets its most used colours, each pixel the nearest.
QImage ReduceColours(const QImage& image, int maxColours);

// Reads `input` (a regular file; a BMP must hold all the pixel data its header promises) and
// writes the reduced picture as PNG to `output`, whole or not at all: every byte of it is
// checked on its way to the disk, and the written file must read back as the same picture.
// `syncToDisk`: the PNG is on the disk before this returns, so the input may then go.
Conversion ConvertToPng(const QString& input, const QString& output, int maxColours,
                        bool syncToDisk);

}  // namespace nconvert
