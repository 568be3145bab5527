// The recording path over any bytes: read as an audio file (any format libsndfile knows),
// and as raw 16-bit samples at a rate from the first bytes. Neither crashes nor hangs; the
// decoder's lines are well formed: a doubt line as long as its frame, blanks and '?' only.
//
// A file may claim far more samples than it holds, or unpack many from a few bytes: at most
// twenty seconds of samples is decoded per input, which keeps each run short.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "decoding/audio/AudioInput.h"
#include "decoding/audio/BeaconAudioDecoder.h"

namespace {

using kirav::audio::DecodedLine;

void CheckLine(const DecodedLine& line) {
  FUZZ_CHECK(line.text.find('\n') == std::string::npos);
  if (!line.doubt.empty()) {
    FUZZ_CHECK(line.doubt.size() == line.text.size());
    FUZZ_CHECK(line.doubt.find_first_not_of(" ?") == std::string::npos);
  }
  if (line.frame) FUZZ_CHECK(line.text.starts_with("QZ7KTRKIRAV"));
}

void Decode(kirav::audio::AudioInput& input) {
  const double limit = 20 * input.SampleRate();
  double read = 0;
  std::string error;
  kirav::audio::DecodeAudio(input, {}, CheckLine, error, [&](double) {
    read += input.SampleRate() / 10;  // one block per call
    return read < limit;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As a file.
  const int fd = memfd_create("recording", 0);
  if (fd >= 0) {
    if (size == 0 || write(fd, data, size) == static_cast<ssize_t>(size)) {
      lseek(fd, 0, SEEK_SET);
      std::string error;
      if (auto input = kirav::audio::OpenAudioDescriptor(fd, error)) {
        FUZZ_CHECK(input->SampleRate() >= kirav::audio::kLowestSampleRate &&
                   input->SampleRate() <= kirav::audio::kHighestSampleRate);
        Decode(*input);
      } else {
        FUZZ_CHECK(!error.empty());
      }
    }
    close(fd);
  }
  // As raw samples, repeated to two seconds or more so that the decoder's searches run.
  if (size >= 2) {
    const double rate = 8000 + (data[0] | data[1] << 8) % 184001;
    std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string repeated;
    while (!bytes.empty() && repeated.size() < 2 * 2 * 8000) repeated += bytes;
    std::FILE* stream = fmemopen(repeated.data(), repeated.size(), "rb");
    if (stream != nullptr) {
      std::string error;
      auto input = kirav::audio::OpenRawSamples(stream, rate, error);
      FUZZ_CHECK(input != nullptr);
      Decode(*input);
      std::fclose(stream);
    }
  }
  return 0;
}
