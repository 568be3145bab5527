#include "decoding/audio/AudioInput.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace kirav::audio {
namespace {

std::string RateError(double rate) {
  return "unsupported sample rate " + std::to_string(static_cast<long long>(rate)) +
         " Hz (8000 to 192000)";
}

// Why libsndfile could not open a recording (its error `code`), in words an operator knows;
// its own words follow where they tell more.
std::string OpenError(int code) {
  const std::string detail = sf_error_number(code);
  switch (code) {
    case SF_ERR_NO_ERROR:
      return "not a readable recording";
    case SF_ERR_UNRECOGNISED_FORMAT:
      return "not a recording in a format this program reads (such as WAV, FLAC or Ogg Vorbis)";
    case SF_ERR_SYSTEM:
      return detail;
    case SF_ERR_UNSUPPORTED_ENCODING:
      return "the recording's sample format is not supported (" + detail + ")";
    default:
      // Its internal errors name its own structures: a header that lacks the sample rate, the
      // channel count or the sample format.
      if (detail.starts_with("Internal error")) {
        return "the recording's header is damaged: it lacks the sample rate, the number of "
               "channels or the sample format";
      }
      return "the recording's header is damaged (" + detail + ")";
  }
}

// Seconds of sound in `frames` at the rate, as "12.5 s".
std::string Seconds(double frames, double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", frames / rate);
  return text;
}

// A file that holds less sound than its header promises, told by libsndfile's log of the
// header: a line such as "data : 160000 (should be 16000)" for the bytes of the sound.
std::string ShortFileWarning(SNDFILE* file, const SF_INFO& info) {
  std::string log(1 << 14, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  log.resize(std::strlen(log.c_str()));
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with("data ") && !line.starts_with("SSND ")) continue;
    unsigned long long promised = 0, held = 0;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos ||
        std::sscanf(line.c_str() + colon + 1, " %llu (should be %llu)", &promised, &held) != 2 ||
        held >= promised || held == 0 || info.frames <= 0) {
      continue;
    }
    const double frames = static_cast<double>(info.frames);
    return "the file ends before its header says: it holds " + Seconds(frames, info.samplerate) +
           " of the " +
           Seconds(frames * static_cast<double>(promised) / static_cast<double>(held),
                   info.samplerate) +
           " of sound the header promises (the file was cut short)";
  }
  return {};
}

class SndfileInput : public AudioInput {
 public:
  SndfileInput(SNDFILE* file, const SF_INFO& info, std::string warning)
      : file_(file), info_(info), warning_(std::move(warning)) {}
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
  std::string Warning() const override { return warning_; }

 private:
  SNDFILE* file_;
  SF_INFO info_;
  std::string warning_;
  std::vector<float> buffer_;
  std::string error_;
};

// The recording opened, when it is one this program decodes. A file's length is checked
// against its header; a stream's cannot be.
std::unique_ptr<AudioInput> Checked(SNDFILE* file, const SF_INFO& info, bool isFile,
                                    std::string& error) {
  if (file == nullptr) {
    error = OpenError(sf_error(nullptr));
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
  return std::make_unique<SndfileInput>(file, info,
                                        isFile ? ShortFileWarning(file, info) : std::string());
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

bool RecordingPathReadable(const std::string& path, bool& regular, std::string& error) {
  // What the system tells of the path says more than libsndfile's reading of it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "it is a folder, not a recording";
    return false;
  }
  regular = S_ISREG(st.st_mode);
  if (regular && st.st_size == 0) {
    error = "the file is empty";
    return false;
  }
  return true;
}

std::unique_ptr<AudioInput> OpenAudioFile(const std::string& path, std::string& error) {
  bool regular = false;
  if (!RecordingPathReadable(path, regular, error)) return nullptr;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  return Checked(file, info, regular, error);
}

std::unique_ptr<AudioInput> OpenAudioDescriptor(int fd, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
  return Checked(file, info, false, error);
}

std::unique_ptr<AudioInput> OpenRawSamples(std::FILE* stream, double sampleRate,
                                           std::string& error) {
  if (!(sampleRate >= kLowestSampleRate && sampleRate <= kHighestSampleRate)) {
    error = RateError(sampleRate);
    return nullptr;
  }
  return std::make_unique<RawInput>(stream, sampleRate);
}

namespace {

// Pushes the whole input into a decoder in blocks of about a tenth of a second (a live
// stream's frames come out without delay), telling `progress` the share read after each.
template <typename Decoder>
bool DecodeInBlocks(AudioInput& input, Decoder& decoder, std::string& error,
                    const std::function<bool(double)>& progress) {
  const auto block = static_cast<std::size_t>(input.SampleRate() / 10);
  const std::int64_t length = input.Length();
  std::int64_t done = 0;
  const bool read = ReadInBlocks<float>(
      input, block, [&](const float* samples, std::size_t count) { decoder.Push(samples, count); },
      [&](long got) {
        done += got;
        return !progress ||
               progress(length > 0
                            ? std::min(1.0, static_cast<double>(done) / static_cast<double>(length))
                            : 0.0);
      },
      error);
  if (!read) return false;
  decoder.Finish();
  return true;
}

}  // namespace

bool DecodeAudio(AudioInput& input, const DecoderOptions& options,
                 const BeaconAudioDecoder::LineSink& sink, std::string& error,
                 const std::function<bool(double)>& progress) {
  BeaconAudioDecoder decoder(input.SampleRate(), options, sink);
  return DecodeInBlocks(input, decoder, error, progress);
}

bool DecodeAudioPassband(AudioInput& input, const PassbandOptions& options,
                         const PassbandDecoder::LineSink& sink, std::string& error,
                         const std::function<bool(double)>& progress) {
  PassbandDecoder decoder(input.SampleRate(), options, sink);
  return DecodeInBlocks(input, decoder, error, progress);
}

}  // namespace kirav::audio
