// Recordings in: formats, rates, channels, and files that are not recordings.
#include <gtest/gtest.h>

#include <fstream>

#include "AudioFiles.h"
#include "TempDir.h"
#include "decoding/audio/AudioInput.h"

namespace kirav::audio {
namespace {

std::vector<std::string> DecodeFile(const std::filesystem::path& path, std::string& error) {
  std::vector<std::string> frames;
  error.clear();
  auto input = OpenAudioFile(path.string(), error);
  if (!input) return frames;
  if (!DecodeAudio(*input, {}, [&](const DecodedLine& l) { if (l.frame) frames.push_back(l.text); }, error))
    frames.push_back("(read error)");
  return frames;
}

struct Format {
  const char* name;
  int format;
  int rate;
  int channels;
};

class RecordingFormat : public ::testing::TestWithParam<Format> {};

TEST_P(RecordingFormat, DecodesTheFrames) {
  const Format& f = GetParam();
  test::TempDir dir;
  const test::ShortPass pass = test::MakeShortPass(f.rate);
  const auto path = dir.path() / "pass";
  ASSERT_TRUE(test::WriteRecording(path, pass.samples, f.rate, f.format, f.channels));
  std::string error;
  EXPECT_EQ(DecodeFile(path, error), pass.frames);
  EXPECT_EQ(error, "");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RecordingFormat,
    ::testing::Values(Format{"Wav_8bit_8kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1},
                      Format{"Wav_16bit_stereo_44kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
                      Format{"Wav_32bit_float_96kHz", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 96000, 1},
                      Format{"Wav_32bit_192kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 192000, 1},
                      Format{"Flac_24bit_48kHz", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 1},
                      Format{"Ogg_Vorbis_stereo_22kHz", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2}),
    [](const ::testing::TestParamInfo<Format>& param) { return std::string(param.param.name); });

TEST(AudioInput, NamesTheReasonWhenAFileIsNoRecording) {
  test::TempDir dir;
  std::string error;
  EXPECT_EQ(OpenAudioFile((dir.path() / "missing.wav").string(), error), nullptr);
  EXPECT_EQ(error, "No such file or directory");

  test::WriteFile(dir.path() / "empty.wav", "");
  EXPECT_EQ(OpenAudioFile((dir.path() / "empty.wav").string(), error), nullptr);
  EXPECT_FALSE(error.empty());

  test::WriteFile(dir.path() / "text.wav", "QZ7KTRKIRAV 08 0001\nnot audio at all\n");
  EXPECT_EQ(OpenAudioFile((dir.path() / "text.wav").string(), error), nullptr);
  EXPECT_FALSE(error.empty());

  EXPECT_EQ(OpenAudioFile(dir.path().string(), error), nullptr);
  EXPECT_FALSE(error.empty());

  ASSERT_TRUE(test::WriteRecording(dir.path() / "slow.wav", std::vector<float>(4000), 4000,
                                   SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  EXPECT_EQ(OpenAudioFile((dir.path() / "slow.wav").string(), error), nullptr);
  EXPECT_EQ(error, "unsupported sample rate 4000 Hz (8000 to 192000)");

  EXPECT_EQ(OpenRawSamples(stdin, 400000, error), nullptr);
  EXPECT_EQ(error, "unsupported sample rate 400000 Hz (8000 to 192000)");
}

TEST(AudioInput, DecodesWhatATruncatedFileHolds) {
  test::TempDir dir;
  const test::ShortPass pass = test::MakeShortPass(8000);
  const auto whole = dir.path() / "whole.wav";
  ASSERT_TRUE(test::WriteRecording(whole, pass.samples, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  const std::string bytes = test::ReadFile(whole);
  // Cut within the header: no recording. Cut after the first frame: that frame.
  test::WriteFile(dir.path() / "header.wav", bytes.substr(0, 30));
  std::string error;
  EXPECT_EQ(OpenAudioFile((dir.path() / "header.wav").string(), error), nullptr);
  EXPECT_FALSE(error.empty());
  test::WriteFile(dir.path() / "cut.wav", bytes.substr(0, bytes.size() * 11 / 20));
  const std::vector<std::string> frames = DecodeFile(dir.path() / "cut.wav", error);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), pass.frames.front());
}

TEST(AudioInput, ReadsRawSixteenBitSamples) {
  const test::ShortPass pass = test::MakeShortPass(8000);
  std::string raw;
  for (float s : pass.samples) {
    const auto v = static_cast<std::int16_t>(s * 32767.0f);
    raw += static_cast<char>(v & 0xFF);
    raw += static_cast<char>((v >> 8) & 0xFF);
  }
  raw += 'x';  // a lone last byte is no sample
  std::FILE* stream = fmemopen(raw.data(), raw.size(), "rb");
  ASSERT_NE(stream, nullptr);
  std::string error;
  auto input = OpenRawSamples(stream, 8000, error);
  ASSERT_NE(input, nullptr);
  std::vector<std::string> frames;
  EXPECT_TRUE(DecodeAudio(*input, {}, [&](const DecodedLine& l) { if (l.frame) frames.push_back(l.text); }, error));
  std::fclose(stream);
  EXPECT_EQ(frames, pass.frames);
}

TEST(AudioInput, ProgressCanCancel) {
  test::TempDir dir;
  const test::ShortPass pass = test::MakeShortPass(8000);
  ASSERT_TRUE(test::WriteRecording(dir.path() / "a.wav", pass.samples, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  std::string error;
  auto input = OpenAudioFile((dir.path() / "a.wav").string(), error);
  ASSERT_NE(input, nullptr);
  double last = -1;
  int lines = 0;
  EXPECT_FALSE(DecodeAudio(*input, {}, [&](const DecodedLine&) { ++lines; }, error, [&](double done) {
    EXPECT_GE(done, last);
    last = done;
    return done < 0.3;
  }));
  EXPECT_EQ(error, "");
  EXPECT_GE(last, 0.3);
  EXPECT_LT(last, 0.35);
}

}  // namespace
}  // namespace kirav::audio
