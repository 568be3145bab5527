/*
 * Adapts sound-input formats to the decoder: one channel of float samples at a rate within the
 * decoder's bounds. ChooseInputFormat settles the format to request before an input is opened.
 * MixToMono then converts each delivered byte buffer, and DescribeFormat words the format for the
 * operator.
 */
#include "window/SoundFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "decoding/audio/AudioInput.h"

namespace kirav {
namespace {

constexpr int kLowest = static_cast<int>(audio::kLowestSampleRate);
constexpr int kHighest = static_cast<int>(audio::kHighestSampleRate);
constexpr int kWanted = 48000;

// Copying through memcpy reads a value at any byte offset without alignment or aliasing problems.
template <typename T>
T Load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

float SampleValue(const char* p, QAudioFormat::SampleFormat format) {
  switch (format) {
    case QAudioFormat::UInt8:
      // Unsigned 8-bit samples centre on 128, so 0 maps to -1, 128 to 0 and 255 to about 0.992.
      return (static_cast<float>(static_cast<unsigned char>(*p)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16:
      // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
      return static_cast<float>(Load<std::int16_t>(p)) / 32768.0f;
    case QAudioFormat::Int32:
      // The division is done in double so the 32-bit value is rounded to float only once.
      return static_cast<float>(static_cast<double>(Load<std::int32_t>(p)) / 2147483648.0);
    case QAudioFormat::Float:
      return Load<float>(p);
    default:
      // Any other sample format reads as silence.
      return 0.0f;
  }
}

}  // namespace

std::optional<QAudioFormat> ChooseInputFormat(const QAudioFormat& preferred, int minimumRate,
                                              int maximumRate, QString& error) {
  QAudioFormat format = preferred;
  // Both bounds are intersected. For example, an input taking 44100 to 96000 Hz gives low 44100
  // and high 96000.
  const int low = std::max(kLowest, minimumRate), high = std::min(kHighest, maximumRate);
  if (low > high) {
    error = QStringLiteral("the input takes %1 to %2 Hz only; the decoder needs 8000 to 192000 Hz")
                .arg(minimumRate)
                .arg(maximumRate);
    return std::nullopt;
  }
  const int rate = preferred.sampleRate();
  // For a preferred rate outside the range, 48 kHz is used if it fits. For example, 96000 Hz with
  // an input limit of 48000 becomes 48000, but with a limit of 32000 it is clamped to 32000.
  if (rate < low || rate > high)
    format.setSampleRate(kWanted >= low && kWanted <= high ? kWanted : std::clamp(rate, low, high));
  if (format.channelCount() < 1) format.setChannelCount(1);
  const auto sample = format.sampleFormat();
  // Both an unknown format and a value past the enumeration's end fall back to 16-bit.
  if (sample == QAudioFormat::Unknown || sample >= QAudioFormat::NSampleFormats)
    format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

qsizetype MixToMono(const char* bytes, qsizetype size, const QAudioFormat& format,
                    std::vector<float>& out) {
  const int channels = format.channelCount();
  const int sampleBytes = format.bytesPerSample();
  const auto sample = format.sampleFormat();
  if (channels < 1 || sampleBytes < 1 || sample == QAudioFormat::Unknown ||
      sample >= QAudioFormat::NSampleFormats)
    return 0;
  const qsizetype frameBytes = static_cast<qsizetype>(channels) * sampleBytes;
  // Integer division drops a trailing partial frame. For example, stereo 16-bit gives frameBytes
  // 4, so 10 bytes make 2 frames and 8 bytes are reported used; the caller keeps the remaining 2.
  const qsizetype frames = size / frameBytes;
  out.reserve(out.size() + static_cast<std::size_t>(frames));
  for (qsizetype f = 0; f < frames; ++f) {
    const char* frame = bytes + f * frameBytes;
    float sum = 0;
    for (int c = 0; c < channels; ++c) sum += SampleValue(frame + c * sampleBytes, sample);
    // The channels are averaged rather than summed, so a full-scale signal stays within ±1.
    out.push_back(sum / static_cast<float>(channels));
  }
  return frames * frameBytes;
}

QString DescribeFormat(const QAudioFormat& format) {
  QString sample;
  switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
      sample = QStringLiteral("8-bit");
      break;
    case QAudioFormat::Int16:
      sample = QStringLiteral("16-bit");
      break;
    case QAudioFormat::Int32:
      sample = QStringLiteral("32-bit");
      break;
    case QAudioFormat::Float:
      sample = QStringLiteral("float");
      break;
    default:
      sample = QStringLiteral("unknown samples");
      break;
  }
  const int channels = format.channelCount();
  // For example, a 48000 Hz stereo float format yields "48000 Hz, 2 channels, float".
  return QStringLiteral("%1 Hz, %2 %3, %4")
      .arg(format.sampleRate())
      .arg(channels)
      .arg(channels == 1 ? QStringLiteral("channel") : QStringLiteral("channels"), sample);
}

}  // namespace kirav
