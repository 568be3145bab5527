#include "window/IqRecording.h"

#include <sndfile.h>

#include <cerrno>
#include <system_error>

namespace kirav {
namespace {

// Bytes of one raw pair: signed 16-bit I, then Q.
constexpr std::int64_t kRawPairBytes = 4;

}  // namespace

IqRecording OpenIqRecordingFile(const std::filesystem::path& path,
                                const std::function<std::optional<double>()>& askRate) {
  IqRecording recording;
  // A pipe or a device would be waited on for ever, and a folder has no samples: only
  // regular files with something in them are read.
  std::error_code failed;
  const std::filesystem::file_status status = std::filesystem::status(path, failed);
  if (failed) {
    recording.error =
        failed == std::errc::no_such_file_or_directory ? "there is no such file" : failed.message();
    return recording;
  }
  if (std::filesystem::is_directory(status)) {
    recording.error = "it is a folder, not a recording";
    return recording;
  }
  if (!std::filesystem::is_regular_file(status)) {
    recording.error = "it is not a regular file";
    return recording;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, failed);
  if (failed || size == 0) {
    recording.error = failed ? failed.message() : "the file is empty";
    return recording;
  }

  // Opened first, so that a file that cannot be read says so before any question is asked.
  recording.raw.reset(std::fopen(path.c_str(), "rb"));
  if (!recording.raw) {
    recording.error = std::error_code(errno, std::generic_category()).message();
    return recording;
  }
  SF_INFO info{};
  if (SNDFILE* probe = sf_open(path.c_str(), SFM_READ, &info)) {
    sf_close(probe);
    recording.raw.reset();
    if (info.channels != 2) {
      recording.error = info.channels == 1
                            ? "it has one channel: it is audio, not IQ (use Open recording...)"
                            : "it has " + std::to_string(info.channels) +
                                  " channels; an IQ recording has two, I and Q";
      return recording;
    }
    recording.input = audio::OpenIqFile(path.string(), recording.error);
    if (info.seekable != 0 && info.frames > 0) recording.pairs = info.frames;
    return recording;
  }

  // No header the sound library knows: raw pairs, whose rate only the operator knows.
  const std::optional<double> rate = askRate();
  if (!rate) {
    recording.cancelled = true;
    return recording;
  }
  recording.input = audio::OpenRawIq(recording.raw.get(), *rate, recording.error);
  recording.pairs = static_cast<std::int64_t>(size) / kRawPairBytes;
  return recording;
}

}  // namespace kirav
