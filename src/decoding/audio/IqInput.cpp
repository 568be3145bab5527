#include "decoding/audio/IqInput.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decoding/audio/AudioInput.h"

namespace kirav::audio {
namespace {

std::string RateError(double rate) {
  return "unsupported sample rate " + std::to_string(static_cast<long long>(rate)) +
         " Hz for IQ (8000 to 10000000)";
}

class SndfileIq : public IqInput {
 public:
  SndfileIq(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
  ~SndfileIq() override { sf_close(file_); }
  double SampleRate() const override { return info_.samplerate; }
  long Read(std::complex<float>* samples, std::size_t count) override {
    buffer_.resize(count * 2);
    const sf_count_t got = sf_readf_float(file_, buffer_.data(), static_cast<sf_count_t>(count));
    if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR)) {
      error_ = sf_strerror(file_);
      return -1;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i)
      samples[i] = {buffer_[2 * i], buffer_[2 * i + 1]};
    return static_cast<long>(got);
  }
  std::string Error() const override { return error_; }

 private:
  SNDFILE* file_;
  SF_INFO info_;
  std::vector<float> buffer_;
  std::string error_;
};

std::unique_ptr<IqInput> Checked(SNDFILE* file, const SF_INFO& info, std::string& error) {
  if (file == nullptr) {
    error = std::string("not a recording this program reads as IQ (") + sf_strerror(nullptr) + ")";
    return nullptr;
  }
  if (info.channels != 2) {
    sf_close(file);
    error = "an IQ recording has two channels, I and Q; this one has " +
            std::to_string(info.channels) + (info.channels == 1 ? " (audio: use --audio)" : "");
    return nullptr;
  }
  if (info.samplerate < kLowestIqRate || info.samplerate > kHighestIqRate) {
    sf_close(file);
    error = RateError(info.samplerate);
    return nullptr;
  }
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return std::make_unique<SndfileIq>(file, info);
}

class RawIq : public IqInput {
 public:
  RawIq(std::FILE* stream, double rate) : stream_(stream), rate_(rate) {}
  double SampleRate() const override { return rate_; }
  long Read(std::complex<float>* samples, std::size_t count) override {
    // Whole pairs only: a partial pair waits for the rest (a pipe hands over any amount).
    bytes_.resize(count * 4 + carried_.size());
    std::copy(carried_.begin(), carried_.end(), bytes_.begin());
    std::size_t have = carried_.size();
    have += std::fread(bytes_.data() + have, 1, count * 4 - std::min(count * 4, have), stream_);
    if (std::ferror(stream_) != 0) {
      error_ = std::strerror(errno);
      return -1;
    }
    const std::size_t n = have / 4;
    const auto at = [&](std::size_t i) {
      return static_cast<float>(static_cast<std::int16_t>(
                 static_cast<std::uint16_t>(bytes_[i]) |
                 static_cast<std::uint16_t>(static_cast<std::uint16_t>(bytes_[i + 1]) << 8))) /
             32768.0f;
    };
    for (std::size_t i = 0; i < n; ++i) samples[i] = {at(4 * i), at(4 * i + 2)};
    carried_.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(4 * n),
                    bytes_.begin() + static_cast<std::ptrdiff_t>(have));
    if (n == 0 && std::feof(stream_) != 0) return 0;  // a part of a pair at the end is none
    return static_cast<long>(n);
  }
  std::string Error() const override { return error_; }

 private:
  std::FILE* stream_;
  double rate_;
  std::vector<unsigned char> bytes_, carried_;
  std::string error_;
};

}  // namespace

std::unique_ptr<IqInput> OpenIqFile(const std::string& path, std::string& error) {
  bool regular = false;
  if (!RecordingPathReadable(path, regular, error)) return nullptr;
  SF_INFO info{};
  return Checked(sf_open(path.c_str(), SFM_READ, &info), info, error);
}

std::unique_ptr<IqInput> OpenIqDescriptor(int fd, std::string& error) {
  SF_INFO info{};
  return Checked(sf_open_fd(fd, SFM_READ, &info, SF_FALSE), info, error);
}

std::unique_ptr<IqInput> OpenRawIq(std::FILE* stream, double sampleRate, std::string& error) {
  if (!(sampleRate >= kLowestIqRate && sampleRate <= kHighestIqRate)) {
    error = RateError(sampleRate);
    return nullptr;
  }
  return std::make_unique<RawIq>(stream, sampleRate);
}

bool DecodeIq(IqInput& input, const PassbandOptions& options, const PassbandDecoder::LineSink& sink,
              std::string& error, const std::function<bool()>& goOn) {
  PassbandOptions iq = options;
  iq.iq = true;
  PassbandDecoder decoder(input.SampleRate(), iq, sink);
  // Two channels that carry the same sound, whatever the balance between them, are stereo
  // audio, never I and Q: a band's I and Q are in quadrature, so that over a stretch of signal
  // or noise they hardly correlate at all (an SDR's gain and phase errors leave a few percent),
  // while one sound on both channels correlates fully. Told once this much sound was heard,
  // or at the end. Digital silence tells nothing.
  constexpr double kSameChannelsSeconds = 5;
  // Far above what an IQ imbalance leaves, below what one sound through two paths gives.
  constexpr double kSameSoundCorrelation = 0.9;
  const auto enough = static_cast<std::int64_t>(kSameChannelsSeconds * input.SampleRate());
  std::int64_t sound = 0;
  // Sums for the correlation about the means (a receiver's DC offset is no sound).
  double si = 0, sq = 0, ii = 0, qq = 0, cross = 0;
  std::int64_t summed = 0;
  const auto sameSound = [&] {
    if (sound == 0 || summed == 0) return false;
    const double n = static_cast<double>(summed);
    const double varI = ii - si * si / n, varQ = qq - sq * sq / n, cov = cross - si * sq / n;
    return varI > 0 && varQ > 0 && std::abs(cov) > kSameSoundCorrelation * std::sqrt(varI * varQ);
  };
  const auto toldAudio = [&] { return sound >= enough && sameSound(); };
  // Blocks of about a tenth of a second.
  const auto block = static_cast<std::size_t>(input.SampleRate() / 10) + 1;
  const bool read = ReadInBlocks<std::complex<float>>(
      input, block,
      [&](const std::complex<float>* samples, std::size_t count) {
        for (std::size_t i = 0; i < count && sound < enough; ++i) {
          const double re = samples[i].real(), im = samples[i].imag();
          ++summed;
          si += re;
          sq += im;
          ii += re * re;
          qq += im * im;
          cross += re * im;
          sound += samples[i] != std::complex<float>{} ? 1 : 0;
        }
        if (!toldAudio()) decoder.PushIq(samples, count);
      },
      [&](long) { return !toldAudio() && (!goOn || goOn()); }, error);
  if (sameSound()) {
    error = "its two channels carry the same sound: it is audio, not an IQ recording";
    return false;
  }
  if (!read) return false;
  decoder.Finish();
  return true;
}

}  // namespace kirav::audio
