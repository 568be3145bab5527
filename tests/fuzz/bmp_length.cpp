// The converter's check that a BMP holds the pixel data its headers promise, over any bytes:
// it never reads past the bytes it is given; bytes added at the end never make a whole file
// cut short; and for a header built from the input, the file is whole exactly when it holds
// every row.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "../../tools/nconvert/BmpLength.h"
#include "FuzzCheck.h"

namespace {

void PutLittleEndian(std::string& out, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool whole = nconvert::BmpPixelDataComplete(bytes);
  if (whole) FUZZ_CHECK(nconvert::BmpPixelDataComplete(bytes + "x"));

  // An uncompressed picture of up to 255 x 255 pixels with 1 to 32 bits each.
  if (size < 3) return 0;
  const std::uint32_t width = data[0] == 0 ? 1 : data[0];
  const std::uint32_t height = data[1] == 0 ? 1 : data[1];
  static constexpr std::uint16_t kDepths[] = {1, 4, 8, 16, 24, 32};
  const std::uint16_t bits = kDepths[data[2] % 6];
  const std::size_t rowBytes = (width * bits + 31) / 32 * 4;
  std::string file(54, '\0');
  file[0] = 'B';
  file[1] = 'M';
  PutLittleEndian(file, 10, 54, 4);
  PutLittleEndian(file, 14, 40, 4);
  PutLittleEndian(file, 18, width, 4);
  PutLittleEndian(file, 22, (data[1] & 1) != 0 ? -height : height, 4);  // top down or not
  PutLittleEndian(file, 26, 1, 2);
  PutLittleEndian(file, 28, bits, 2);
  file.append(rowBytes * height, '\x55');
  FUZZ_CHECK(nconvert::BmpPixelDataComplete(file));
  const std::size_t cut = size > 3 ? data[3] % (rowBytes * height) + 1 : 1;
  FUZZ_CHECK(!nconvert::BmpPixelDataComplete(file.substr(0, file.size() - cut)));
  return 0;
}
