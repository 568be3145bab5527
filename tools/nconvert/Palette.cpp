/*
 * Turns a picture file into a PNG of few colours. ConvertToPng reads the input into memory once
 * and refuses a BMP whose pixel data is cut short. It then decodes the picture, reduces it with
 * ReduceColours, encodes the PNG into memory and writes it atomically. Last, it reads the file
 * back and compares its pixels. ReduceColours keeps the exact colours when they fit; otherwise
 * PopularColours averages pixels in boxes of 5 bits per channel and keeps the fullest boxes.
 */
#include "Palette.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "BmpLength.h"
#include "decoding/AtomicFile.h"
#include "decoding/FileIO.h"

namespace nconvert {
namespace {

// Colours are gathered in boxes of 5 bits per channel when there are too many to keep.
struct Box {
  // Sums of each channel over the pixels in the box, so that dividing by count gives their average
  // colour.
  std::uint64_t red = 0, green = 0, blue = 0, count = 0;
};

constexpr int kBoxBits = 5;
// 32768 boxes, one for each 15-bit index.
constexpr int kBoxCount = 1 << (3 * kBoxBits);

// Top 5 bits of each channel as red, green, blue. For example (200,100,50) becomes 25,12,6, giving
// 25<<10 | 12<<5 | 6 = 25990.
int BoxOf(QRgb colour) {
  constexpr int shift = 8 - kBoxBits;
  return ((qRed(colour) >> shift) << (2 * kBoxBits)) | ((qGreen(colour) >> shift) << kBoxBits) |
         (qBlue(colour) >> shift);
}

QList<QRgb> ExactColours(const QImage& rgb, int maxColours) {
  std::unordered_set<QRgb> seen;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      // Alpha is forced to full, so colours that differ only in alpha count once.
      seen.insert(line[x] | 0xff000000u);
      // Stops at the first colour over the limit; an empty list tells the caller there are too
      // many.
      if (seen.size() > static_cast<std::size_t>(maxColours)) return {};
    }
  }
  return QList<QRgb>(seen.begin(), seen.end());
}

QList<QRgb> PopularColours(const QImage& rgb, int maxColours) {
  std::vector<Box> boxes(kBoxCount);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      Box& box = boxes[static_cast<std::size_t>(BoxOf(line[x]))];
      box.red += static_cast<std::uint64_t>(qRed(line[x]));
      box.green += static_cast<std::uint64_t>(qGreen(line[x]));
      box.blue += static_cast<std::uint64_t>(qBlue(line[x]));
      ++box.count;
    }
  }
  // Most filled boxes first; std::sort leaves the order of equal counts unspecified.
  std::sort(boxes.begin(), boxes.end(),
            [](const Box& a, const Box& b) { return a.count > b.count; });
  QList<QRgb> palette;
  for (const Box& box : boxes) {
    // Once sorted, the first empty box means all later ones are empty too.
    if (box.count == 0 || palette.size() >= maxColours) break;
    // Integer average, for example red sums of 401 over 2 pixels give 200.
    palette.push_back(qRgb(static_cast<int>(box.red / box.count),
                           static_cast<int>(box.green / box.count),
                           static_cast<int>(box.blue / box.count)));
  }
  return palette;
}

}  // namespace

QString OutputPath(const QString& input) {
  if (input.endsWith(".bmp")) return input.chopped(4) + ".png";
  return input + ".png";
}

QImage ReduceColours(const QImage& image, int maxColours) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  QList<QRgb> palette = ExactColours(rgb, maxColours);
  if (palette.isEmpty()) palette = PopularColours(rgb, maxColours);
  // Each pixel takes its nearest palette colour without dithering.
  return rgb.convertToFormat(QImage::Format_Indexed8, palette,
                             Qt::ThresholdDither | Qt::AvoidDither);
}

Conversion ConvertToPng(const QString& input, const QString& output, int maxColours,
                        bool syncToDisk) {
  const auto filePath = [](const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
  };
  // Read once, into memory: the bytes checked are the bytes decoded.
  kirav::FileContent source = kirav::ReadRegularFile(filePath(input), kMaxInputSize);
  if (!source.ok) return {Outcome::kUnreadable, source.reason};
  if (LooksLikeBmp(source.bytes) && !BmpPixelDataComplete(source.bytes)) {
    return {Outcome::kUnreadable, "The file ends before the pixel data its header describes."};
  }
  const QImage image = QImage::fromData(
      QByteArrayView(source.bytes.data(), static_cast<qsizetype>(source.bytes.size())));
  if (image.isNull()) return {Outcome::kUnreadable, "It is no picture that can be read."};
  // Frees the input bytes, up to kMaxInputSize, before the picture is reduced and encoded.
  source = {};

  const QImage reduced = ReduceColours(image, maxColours);
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !reduced.save(&buffer, "PNG")) {
    return {Outcome::kUnwritable, "The PNG could not be made."};
  }
  const kirav::AtomicWriteOutcome written = kirav::WriteFileAtomically(
      filePath(output), {std::string_view(png.constData(), static_cast<std::size_t>(png.size()))},
      {.syncToDisk = syncToDisk});
  if (!written.ok) return {Outcome::kUnwritable, written.reason};

  // What is on the disk now must be the picture.
  const kirav::FileContent back =
      kirav::ReadRegularFile(filePath(output), static_cast<std::size_t>(png.size()));
  const QImage readBack = back.ok
                              ? QImage::fromData(QByteArrayView(
                                    back.bytes.data(), static_cast<qsizetype>(back.bytes.size())))
                              : QImage();
  // Both sides are compared as RGB32, so only pixel values count, not how each picture is stored.
  if (readBack.isNull() || readBack.convertToFormat(QImage::Format_RGB32) !=
                               reduced.convertToFormat(QImage::Format_RGB32)) {
    return {Outcome::kUnwritable, "The written PNG does not read back as the picture."};
  }
  // Default Conversion: kDone with an empty reason.
  return {};
}

}  // namespace nconvert
