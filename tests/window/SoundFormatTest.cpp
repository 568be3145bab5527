// What a sound input offers, turned into what the decoder takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "window/SoundFormat.h"

namespace kirav {
namespace {

// Sets only the rate, the channel count and the sample format; every other field of the
// QAudioFormat keeps its default.
QAudioFormat Format(int rate, int channels, QAudioFormat::SampleFormat sample) {
  QAudioFormat f;
  f.setSampleRate(rate);
  f.setChannelCount(channels);
  f.setSampleFormat(sample);
  return f;
}

template <typename T>
QByteArray Bytes(std::initializer_list<T> values) {
  QByteArray bytes;
  // Copies each value's bytes as they lie in memory, so the bytes follow the machine's own byte
  // order, as a sound input would deliver them.
  for (T v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  return bytes;
}

// Worked cases. For 8-bit unsigned, 128 is zero and each step is 1/128, so 0, 128 and 192 give -1,
// 0 and 0.5. For 16-bit stereo, each frame is the mean of its channels: (-32768, 0) gives -0.5,
// and 8 bytes are used by 2 frames × 2 channels × 2 bytes. For 32-bit, 1<<30 over 2^31 gives 0.5.
// In the short-frame case, 6 bytes hold one whole frame and half of the next, so only 4 are used.
TEST(SoundFormat, MixesEverySampleFormatToOneChannelOfWholeFrames) {
  struct Case {
    const char* name;
    QAudioFormat format;
    QByteArray bytes;
    std::vector<float> mono;
    qsizetype used;
  };
  const std::vector<Case> cases = {
      {"8-bit unsigned",
       Format(8000, 1, QAudioFormat::UInt8),
       Bytes<std::uint8_t>({0, 128, 192}),
       {-1.0f, 0.0f, 0.5f},
       3},
      {"16-bit stereo",
       Format(48000, 2, QAudioFormat::Int16),
       Bytes<std::int16_t>({-32768, 0, 16384, 16384}),
       {-0.5f, 0.5f},
       8},
      {"32-bit",
       Format(44100, 1, QAudioFormat::Int32),
       Bytes<std::int32_t>({1 << 30, -(1 << 30)}),
       {0.5f, -0.5f},
       8},
      {"float, three channels",
       Format(96000, 3, QAudioFormat::Float),
       Bytes<float>({0.3f, 0.3f, 0.3f}),
       {0.3f},
       12},
      {"a frame cut short waits",
       Format(48000, 2, QAudioFormat::Int16),
       Bytes<std::int16_t>({16384, 16384, 1}),
       {0.5f},
       4},
      {"unknown samples give none",
       Format(48000, 1, QAudioFormat::Unknown),
       Bytes<std::int16_t>({1, 2}),
       {},
       0},
  };
  for (const Case& c : cases) {
    // The 9.0 already in the vector checks that MixToMono appends and leaves earlier content
    // alone, which is why the expected values are compared from index 1.
    std::vector<float> out{9.0f};  // appended to
    EXPECT_EQ(MixToMono(c.bytes.constData(), c.bytes.size(), c.format, out), c.used) << c.name;
    ASSERT_EQ(out.size(), c.mono.size() + 1) << c.name;
    for (std::size_t i = 0; i < c.mono.size(); ++i)
      EXPECT_NEAR(out[i + 1], c.mono[i], 1e-6) << c.name;
  }
}

// Cases. A rate the decoder takes is kept. A rate above the decoder's range becomes 48000. Below
// it, with 48000 outside 4000..11025, the nearest rate the decoder takes, 8000, is chosen. An
// Unknown sample format becomes Int16. The channel count is always the preferred one.
TEST(SoundFormat, ChoosesARateTheDecoderTakesOrSaysWhyNone) {
  struct Case {
    const char* name;
    QAudioFormat preferred;
    int minimum, maximum;
    int rate;  // 0: none fits
    QAudioFormat::SampleFormat sample;
  };
  const std::vector<Case> cases = {
      {"its own rate", Format(44100, 2, QAudioFormat::Float), 8000, 192000, 44100,
       QAudioFormat::Float},
      {"too fast: 48 kHz", Format(384000, 2, QAudioFormat::Int32), 8000, 384000, 48000,
       QAudioFormat::Int32},
      {"too slow, 48 kHz not offered: the nearest", Format(4000, 1, QAudioFormat::Int16), 4000,
       11025, 8000, QAudioFormat::Int16},
      {"no sample format named: 16-bit", Format(22050, 1, QAudioFormat::Unknown), 8000, 48000,
       22050, QAudioFormat::Int16},
      {"no rate in common", Format(384000, 2, QAudioFormat::Int16), 200000, 384000, 0,
       QAudioFormat::Int16},
  };
  for (const Case& c : cases) {
    QString error;
    const std::optional<QAudioFormat> chosen =
        ChooseInputFormat(c.preferred, c.minimum, c.maximum, error);
    // A rate of 0 marks the one case with no rate in common, so its error text is fixed to that
    // case's 200000..384000 range.
    if (c.rate == 0) {
      EXPECT_FALSE(chosen) << c.name;
      EXPECT_EQ(error.toStdString(),
                "the input takes 200000 to 384000 Hz only; the decoder needs 8000 to 192000 Hz");
      continue;
    }
    ASSERT_TRUE(chosen) << c.name;
    EXPECT_EQ(chosen->sampleRate(), c.rate) << c.name;
    EXPECT_EQ(chosen->sampleFormat(), c.sample) << c.name;
    EXPECT_EQ(chosen->channelCount(), c.preferred.channelCount()) << c.name;
  }
}

}  // namespace
}  // namespace kirav
