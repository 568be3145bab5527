#include "decoding/audio/AudioInput.h"

#include <sndfile.h>

#include <cstring>
#include <vector>

namespace kirav::audio {
namespace {

std::string RateError(double rate) {
  return "unsupported sample rate " + std::to_string(static_cast<long long>(rate)) +
         " Hz (8000 to 192000)";
}

class SndfileInput : public AudioInput {
 public:
  SndfileInput(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
  ~SndfileInput() override { sf_close(file_); }

  double SampleRate() const override { return info_.samplerate; }
  std::int64_t Length() const override {
    // A stream's header often holds no length, or a huge one.
    return (info_.seekable != 0 && info_.frames > 0) ? info_.frames : -1;
  }

  long Read(float* samples, std::size_t count) override {
    const auto channels = static_cast<std::size_t>(info_.channels);
    buffer_.resize(count * channels);
    const sf_count_t got = sf_readf_float(file_, buffer_.data(), static_cast<sf_count_t>(count));
    if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR)) {
      error_ = sf_strerror(file_);
      return -1;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
      float sum = 0;
      for (std::size_t c = 0; c < channels; ++c) sum += buffer_[i * channels + c];
      samples[i] = sum / static_cast<float>(channels);
    }
    return static_cast<long>(got);
  }

  std::string Error() const override { return error_; }

 private:
  SNDFILE* file_;
  SF_INFO info_;
  std::vector<float> buffer_;
  std::string error_;
};

std::unique_ptr<AudioInput> Checked(SNDFILE* file, const SF_INFO& info, std::string& error) {
  if (file == nullptr) {
    error = sf_strerror(nullptr);
    if (error.empty()) error = "not a readable audio file";
    return nullptr;
  }
  if (info.channels < 1 || info.channels > 64) {
    sf_close(file);
    error = "unsupported number of channels";
    return nullptr;
  }
  if (info.samplerate < kLowestSampleRate || info.samplerate > kHighestSampleRate) {
    sf_close(file);
    error = RateError(info.samplerate);
    return nullptr;
  }
  // Integer data read as float comes out at full scale +-1.
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return std::make_unique<SndfileInput>(file, info);
}

class RawInput : public AudioInput {
 public:
  RawInput(std::FILE* stream, double rate) : stream_(stream), rate_(rate) {}
  double SampleRate() const override { return rate_; }
  std::int64_t Length() const override { return -1; }
  long Read(float* samples, std::size_t count) override {
    buffer_.resize(count * 2);
    std::size_t have = 0;
    if (odd_) buffer_[have++] = oddByte_;
    odd_ = false;
    have += std::fread(buffer_.data() + have, 1, count * 2 - have, stream_);
    if (have < count * 2 && std::ferror(stream_) != 0) {
      error_ = std::strerror(errno);
      return -1;
    }
    const std::size_t n = have / 2;
    for (std::size_t i = 0; i < n; ++i) {
      const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(buffer_[2 * i]) |
                                               static_cast<std::uint16_t>(buffer_[2 * i + 1]) << 8);
      samples[i] = static_cast<float>(v) / 32768.0f;
    }
    if (have % 2 != 0 && n < count) {
      odd_ = true;
      oddByte_ = buffer_[have - 1];
      if (n == 0 && std::feof(stream_) != 0) return 0;  // a lone last byte is no sample
    }
    return static_cast<long>(n);
  }
  std::string Error() const override { return error_; }

 private:
  std::FILE* stream_;
  double rate_;
  std::vector<unsigned char> buffer_;
  bool odd_ = false;
  unsigned char oddByte_ = 0;
  std::string error_;
};

}  // namespace

std::unique_ptr<AudioInput> OpenAudioFile(const std::string& path, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    // libsndfile names the problem of the data; the system names a missing file better.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      error = sf_strerror(nullptr);
      if (error.empty() || error == "No Error.") error = "not a readable audio file";
    } else {
      error = std::strerror(errno);
    }
    return nullptr;
  }
  return Checked(file, info, error);
}

std::unique_ptr<AudioInput> OpenAudioDescriptor(int fd, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
  return Checked(file, info, error);
}

std::unique_ptr<AudioInput> OpenRawSamples(std::FILE* stream, double sampleRate, std::string& error) {
  if (!(sampleRate >= kLowestSampleRate && sampleRate <= kHighestSampleRate)) {
    error = RateError(sampleRate);
    return nullptr;
  }
  return std::make_unique<RawInput>(stream, sampleRate);
}

bool DecodeAudio(AudioInput& input, const DecoderOptions& options,
                 const BeaconAudioDecoder::LineSink& sink, std::string& error,
                 const std::function<bool(double)>& progress) {
  BeaconAudioDecoder decoder(input.SampleRate(), options, sink);
  // Blocks of about a tenth of a second: a live stream's frames come out without delay.
  const auto block = static_cast<std::size_t>(input.SampleRate() / 10);
  std::vector<float> samples(block);
  const std::int64_t length = input.Length();
  std::int64_t done = 0;
  for (;;) {
    const long got = input.Read(samples.data(), samples.size());
    if (got < 0) {
      error = input.Error();
      return false;
    }
    if (got == 0) break;
    decoder.Push(samples.data(), static_cast<std::size_t>(got));
    done += got;
    if (progress && !progress(length > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(length)) : 0.0)) {
      error.clear();
      return false;
    }
  }
  decoder.Finish();
  return true;
}

}  // namespace kirav::audio
