#include "Palette.h"

#include <QImageReader>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace nconvert {
namespace {

// Colours are gathered in boxes of 5 bits per channel when there are too many to keep.
struct Box {
  std::uint64_t red = 0, green = 0, blue = 0, count = 0;
};

constexpr int kBoxBits = 5;
constexpr int kBoxCount = 1 << (3 * kBoxBits);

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
      seen.insert(line[x] | 0xff000000u);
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
  std::sort(boxes.begin(), boxes.end(),
            [](const Box& a, const Box& b) { return a.count > b.count; });
  QList<QRgb> palette;
  for (const Box& box : boxes) {
    if (box.count == 0 || palette.size() >= maxColours) break;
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
  return rgb.convertToFormat(QImage::Format_Indexed8, palette,
                             Qt::ThresholdDither | Qt::AvoidDither);
}

Outcome ConvertToPng(const QString& input, const QString& output, int maxColours) {
  QImageReader reader(input);
  const QImage image = reader.read();
  if (image.isNull()) return Outcome::kUnreadable;
  const QImage reduced = ReduceColours(image, maxColours);
  QSaveFile file(output);
  if (!file.open(QIODevice::WriteOnly)) return Outcome::kUnwritable;
  if (!reduced.save(&file, "PNG")) {
    file.cancelWriting();
    return Outcome::kUnwritable;
  }
  return file.commit() ? Outcome::kDone : Outcome::kUnwritable;
}

}  // namespace nconvert
