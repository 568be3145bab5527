#pragma once
// The input of the command-line decoder: files, pipes and standard input, read whole as
// `cat` reads them, within one bound for all of them together.
#include <cstddef>
#include <string>
#include <vector>

namespace kirav {

// The most the command-line decoder reads, all inputs together: far above any day's beacon
// log (32767 frames are about 2 MB), and low enough that the text, its copy with CR LF line
// breaks and the records fit in memory.
inline constexpr std::size_t kMaxDecoderInput = 256 * 1024 * 1024;

struct DecoderInput {
  bool ok = false;
  std::string text;   // the beacon text, when ok
  std::string error;  // "NAME: reason", when not ok
};

// Reads the inputs in order; "-" is standard input. Each input's bytes become text by the
// rule of TextFromFileBytes; the texts are joined with a CR LF where one does not end in LF.
// Stops at the first input that cannot be opened or read, or once more than `limit` bytes
// have been read.
DecoderInput ReadDecoderInput(const std::vector<std::string>& names,
                              std::size_t limit = kMaxDecoderInput);

}  // namespace kirav
