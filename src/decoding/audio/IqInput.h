#pragma once
// IQ recordings in: a stereo WAV (or any two-channel file libsndfile reads; float or 16-bit)
// with I left and Q right, as SDR programs write them, or raw signed 16-bit little-endian I/Q
// pairs at a rate given, as ground-station networks keep them. From a file or a stream.
#include <complex>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "decoding/audio/PassbandDecoder.h"

namespace kirav::audio {

// From audio rates to what wide-band receivers record (a few MHz): the passband decoder's
// memory grows with the rate (its seconds of delay), 2.5 s at 10 MHz being 200 MB.
inline constexpr double kLowestIqRate = 8000;
inline constexpr double kHighestIqRate = 10e6;

class IqInput {
 public:
  virtual ~IqInput() = default;
  virtual double SampleRate() const = 0;
  // Up to `count` I/Q pairs; 0 at the end, -1 on a read error (Error() says why).
  virtual long Read(std::complex<float>* samples, std::size_t count) = 0;
  virtual std::string Error() const = 0;
};

// A two-channel recording by path, or from an open descriptor (`-`: a WAV stream on standard
// input). On failure nothing is returned and `error` says why (one channel: audio, not IQ).
std::unique_ptr<IqInput> OpenIqFile(const std::string& path, std::string& error);
std::unique_ptr<IqInput> OpenIqDescriptor(int fd, std::string& error);
// Raw signed 16-bit little-endian I/Q pairs from a stream.
std::unique_ptr<IqInput> OpenRawIq(std::FILE* stream, double sampleRate, std::string& error);

// Decodes the whole input through the passband decoder; as DecodeAudio.
bool DecodeIq(IqInput& input, const PassbandOptions& options, const PassbandDecoder::LineSink& sink,
              std::string& error, const std::function<bool()>& goOn = {});

}  // namespace kirav::audio
