#pragma once
// Recordings in: audio files and streams through libsndfile, raw 16-bit samples from a pipe,
// always as one channel of float samples.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decoding/audio/BeaconAudioDecoder.h"
#include "decoding/audio/PassbandDecoder.h"

namespace kirav::audio {

inline constexpr double kLowestSampleRate = 8000;
inline constexpr double kHighestSampleRate = 192000;

class AudioInput {
 public:
  virtual ~AudioInput() = default;
  virtual double SampleRate() const = 0;
  // Samples per channel in the whole recording, or -1 when not known (a stream).
  virtual std::int64_t Length() const = 0;
  // Up to `count` samples, the channels mixed to one; 0 at the end, -1 on a read error.
  virtual long Read(float* samples, std::size_t count) = 0;
  // Why the last read failed.
  virtual std::string Error() const = 0;
  // What is amiss with a recording that is read all the same, such as a header that promises
  // more samples than the file holds; empty when nothing is.
  virtual std::string Warning() const { return {}; }
};

// A recording in any format libsndfile reads (WAV, FLAC, Ogg Vorbis, ...). On failure
// nothing is returned and `error` says why in a few words an operator knows.
std::unique_ptr<AudioInput> OpenAudioFile(const std::string& path, std::string& error);
// The same from an open file descriptor, such as a pipe of WAV data on standard input.
std::unique_ptr<AudioInput> OpenAudioDescriptor(int fd, std::string& error);
// Raw signed 16-bit little-endian samples of one channel from a stream.
std::unique_ptr<AudioInput> OpenRawSamples(std::FILE* stream, double sampleRate,
                                           std::string& error);

// Whether a path names something a recording can be read from: not missing, no folder, no
// empty file; `error` says why not in an operator's words. `regular` tells a regular file
// (whose length is known) from a stream or device.
bool RecordingPathReadable(const std::string& path, bool& regular, std::string& error);

// Reads an input (audio or IQ) to its end in blocks of `block` samples, handing each to
// `take(samples, count)`; after each, `goOn(count)` may stop the reading by returning false.
// True at the end; false on a read error (with its reason in `error`) or once stopped (with
// `error` empty).
template <typename Sample, typename Input, typename Take, typename GoOn>
bool ReadInBlocks(Input& input, std::size_t block, Take&& take, GoOn&& goOn, std::string& error) {
  std::vector<Sample> samples(block);
  for (;;) {
    const long got = input.Read(samples.data(), samples.size());
    if (got < 0) {
      error = input.Error();
      return false;
    }
    if (got == 0) return true;
    take(samples.data(), static_cast<std::size_t>(got));
    if (!goOn(got)) {
      error.clear();
      return false;
    }
  }
}

// Decodes the whole input. `progress` (optional) hears the share done, 0 to 1, now and then,
// and stops the decoding by returning false; the function then returns false with `error`
// empty. A read error returns false with its reason.
bool DecodeAudio(AudioInput& input, const DecoderOptions& options,
                 const BeaconAudioDecoder::LineSink& sink, std::string& error,
                 const std::function<bool(double)>& progress = {});

// Decodes the whole input through the passband decoder: every signal found, followed and read
// apart (the beacon beside carriers and other stations, its tone drifting). As DecodeAudio.
bool DecodeAudioPassband(AudioInput& input, const PassbandOptions& options,
                         const PassbandDecoder::LineSink& sink, std::string& error,
                         const std::function<bool(double)>& progress = {});

}  // namespace kirav::audio
