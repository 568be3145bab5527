#pragma once
// Whether a BMP file holds all the pixel data its headers promise. Picture readers fill the
// missing rows of a cut-short BMP with black and call it read; the converter must not take
// such a file for the picture (and then delete it). Standard C++ only, so it can be fuzzed.
#include <string_view>

namespace nconvert {

// True when the bytes open with "BM" and so are to be judged as a BMP file.
bool LooksLikeBmp(std::string_view bytes);

// For the bytes of a BMP file: false when the headers are cut short, or when the file ends
// before the pixel data they describe (rows of uncompressed pixels, or the stated size of
// compressed data). Headers of a kind it does not know are left to the picture reader (true).
bool BmpPixelDataComplete(std::string_view bytes);

}  // namespace nconvert
