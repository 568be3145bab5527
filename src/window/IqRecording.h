#pragma once
// An IQ recording chosen in the window, opened for the passband decoder: a two-channel file
// the sound library reads (I left, Q right), or a file without a header read as raw signed
// 16-bit I/Q pairs at a rate the operator gives.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "decoding/audio/IqInput.h"

namespace kirav {

struct IqRecording {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> raw{nullptr, &std::fclose};  // raw pairs' file
  std::unique_ptr<audio::IqInput> input;  // null when not opened
  std::int64_t pairs = -1;                // I/Q pairs in the whole file; -1 when not known
  std::string error;                      // why not opened, in an operator's words
  bool cancelled = false;                 // the operator gave no rate
};

// `askRate` is asked only for a file the sound library does not read.
IqRecording OpenIqRecordingFile(const std::filesystem::path& path,
                                const std::function<std::optional<double>()>& askRate);

}  // namespace kirav
