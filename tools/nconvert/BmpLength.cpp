#include "BmpLength.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace nconvert {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // the oldest form: 16-bit width and height
constexpr std::uint32_t kInfoHeaderSize = 40;  // and every later form, which extend it

// Compression methods.
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

std::uint32_t Unsigned(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Whether `available` bytes hold `offset` + `size` bytes, without overflow.
bool Holds(std::uint64_t available, std::uint64_t offset, std::uint64_t size) {
  return offset <= available && size <= available - offset;
}

}  // namespace

bool LooksLikeBmp(std::string_view bytes) { return bytes.starts_with("BM"); }

bool BmpPixelDataComplete(std::string_view bytes) {
  if (bytes.size() < kFileHeaderSize + 4) return false;
  const std::uint64_t pixelOffset = Unsigned(bytes, 10, 4);
  const std::uint32_t infoSize = Unsigned(bytes, kFileHeaderSize, 4);
  if (!Holds(bytes.size(), kFileHeaderSize, infoSize)) return false;

  std::uint64_t width = 0;
  std::uint64_t rows = 0;
  std::uint64_t bitsPerPixel = 0;
  std::uint32_t compression = kUncompressed;
  std::uint64_t compressedSize = 0;
  if (infoSize == kCoreHeaderSize) {
    width = Unsigned(bytes, 18, 2);
    rows = Unsigned(bytes, 20, 2);
    bitsPerPixel = Unsigned(bytes, 24, 2);
  } else if (infoSize >= kInfoHeaderSize) {
    const auto signedWidth = static_cast<std::int32_t>(Unsigned(bytes, 18, 4));
    const auto signedHeight = static_cast<std::int32_t>(Unsigned(bytes, 22, 4));
    if (signedWidth <= 0 || signedHeight == std::numeric_limits<std::int32_t>::min()) {
      return true;  // no picture the reader will take anyway
    }
    width = static_cast<std::uint64_t>(signedWidth);
    rows = static_cast<std::uint64_t>(std::abs(signedHeight));  // negative: rows top down
    bitsPerPixel = Unsigned(bytes, 28, 2);
    compression = Unsigned(bytes, 30, 4);
    compressedSize = Unsigned(bytes, 34, 4);
  } else {
    return true;
  }

  if (compression != kUncompressed && compression != kBitFields && compression != kAlphaBitFields) {
    // Compressed rows have no fixed length; the header may state the data's size.
    return Holds(bytes.size(), pixelOffset, compressedSize);
  }
  if (width == 0 || bitsPerPixel == 0) return true;
  // Each row is padded to whole 32-bit words. width < 2^31 and bits < 2^16: no overflow.
  const std::uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
  if (rows != 0 && rowBytes > std::numeric_limits<std::uint64_t>::max() / rows) return false;
  return Holds(bytes.size(), pixelOffset, rowBytes * rows);
}

}  // namespace nconvert
