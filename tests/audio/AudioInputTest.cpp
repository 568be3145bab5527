// Recordings in: formats, rates, channels, and files that are not recordings.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "AudioFiles.h"
#include "TempDir.h"
#include "decoding/audio/AudioInput.h"

namespace kirav::audio {
namespace {

// Opens the file and gathers the text of each decoded line flagged as a frame, ignoring chatter
// lines; an open failure returns no frames with `error` set, and a decode failure appends "(read
// error)" so that a comparison against the expected frames fails and shows it. `error` is cleared
// first so a message left from an earlier call cannot pass for a new one.
std::vector<std::string> DecodeFile(const std::filesystem::path& path, std::string& error) {
  std::vector<std::string> frames;
  error.clear();
  auto input = OpenAudioFile(path.string(), error);
  if (!input) return frames;
  if (!DecodeAudio(*input, {}, [&](const DecodedLine& l) { if (l.frame) frames.push_back(l.text); }, error))
    frames.push_back("(read error)");
  return frames;
}

// One row of the parameter table: libsndfile container and sample-type flags, the sample rate, and
// how many channels WriteRecording writes (the first at full level, the others at half).
struct Format {
  const char* name;
  int format;
  int rate;
  int channels;
};

class RecordingFormat : public ::testing::TestWithParam<Format> {};

// Each format must give back exactly the two frames synthesized at its own rate, with no error
// message.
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

// The rates run from 8000 to 192000 Hz, the two ends of the range OpenAudioFile accepts; each
// row's name becomes the test name, so it must stay a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Formats, RecordingFormat,
    ::testing::Values(Format{"Wav_8bit_8kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1},
                      Format{"Wav_16bit_stereo_44kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
                      Format{"Wav_32bit_float_96kHz", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 96000, 1},
                      Format{"Wav_32bit_192kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 192000, 1},
                      Format{"Flac_24bit_48kHz", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 1},
                      Format{"Ogg_Vorbis_stereo_22kHz", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2}),
    [](const ::testing::TestParamInfo<Format>& param) { return std::string(param.param.name); });

// A WAV file of 16-bit samples whose header says `rate`, `channels` and `promisedBytes` of
// sound, holding `heldBytes` of silence.
std::string Wav(std::uint32_t rate, std::uint16_t channels, std::uint32_t promisedBytes,
                std::uint32_t heldBytes) {
  // Multi-byte fields are appended little-endian, lowest byte first, as RIFF requires.
  std::string out;
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  // Bytes per frame for 16-bit samples: two per channel, so a zero channel count gives zero.
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * 2);
  out += "RIFF";
  // RIFF size counts what follows it: "WAVE" (4) plus the fmt chunk (8 + 16) plus the data chunk
  // header (8) makes 36, plus the promised sound.
  put(36 + promisedBytes, 4);
  out += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(channels, 2);
  put(rate, 4);
  // Byte rate; for Wav(8000, 1, 16000, 16000) it is 8000 * 2 = 16000, so the promised 16000 bytes
  // are 1.0 s.
  put(rate * blockAlign, 4);
  put(blockAlign, 2);
  put(16, 2);
  out += "data";
  put(promisedBytes, 4);
  // The held bytes are written regardless of the promised size, which lets a header claim more
  // sound than the file holds.
  return out + std::string(heldBytes, '\0');
}

TEST(AudioInput, NamesTheReasonWhenAFileIsNoRecording) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"empty.wav", "", "the file is empty"},
      {"text.wav", "QZ7KTRKIRAV 08 0001\nnot audio at all\n",
       "not a recording in a format this program reads (such as WAV, FLAC or Ogg Vorbis)"},
      {"no_rate.wav", Wav(0, 1, 16000, 16000),
       "the recording's header is damaged: it lacks the sample rate, the number of channels or "
       "the sample format"},
      {"no_channels.wav", Wav(8000, 0, 16000, 16000),
       "the recording's header is damaged (Channel count is zero.)"},
      {"header_cut.wav", Wav(8000, 1, 16000, 0).substr(0, 30),
       "the recording's header is damaged (Error in WAV file. No 'data' chunk marker.)"},
  };
  // One `error` string serves every call, so each expectation holds only if OpenAudioFile
  // overwrites the message it is given.
  std::string error;
  for (const Case& c : cases) {
    test::WriteFile(dir.path() / c.name, c.bytes);
    EXPECT_EQ(OpenAudioFile((dir.path() / c.name).string(), error), nullptr) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
  }
  EXPECT_EQ(OpenAudioFile((dir.path() / "missing.wav").string(), error), nullptr);
  // The text for a missing file is the system's own error string.
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(OpenAudioFile(dir.path().string(), error), nullptr);
  EXPECT_EQ(error, "it is a folder, not a recording");

  // 4000 samples at 4000 Hz make a well-formed one-second WAV that is refused only for its rate.
  ASSERT_TRUE(test::WriteRecording(dir.path() / "slow.wav", std::vector<float>(4000), 4000,
                                   SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  EXPECT_EQ(OpenAudioFile((dir.path() / "slow.wav").string(), error), nullptr);
  EXPECT_EQ(error, "unsupported sample rate 4000 Hz (8000 to 192000)");

  // Raw sample streams are held to the same rate range as files.
  EXPECT_EQ(OpenRawSamples(stdin, 400000, error), nullptr);
  EXPECT_EQ(error, "unsupported sample rate 400000 Hz (8000 to 192000)");
}

// A file whose header promises more sound than it holds is read as far as it goes, with a
// warning; a whole one has none.
TEST(AudioInput, WarnsOfAFileShorterThanItsHeaderSays) {
  test::TempDir dir;
  std::string error;
  test::WriteFile(dir.path() / "whole.wav", Wav(8000, 1, 16000, 16000));
  const auto whole = OpenAudioFile((dir.path() / "whole.wav").string(), error);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->Warning(), "");
  // The header promises 160000 bytes, 10.0 s at 8000 Hz 16-bit mono, but holds 16000 bytes, 1.0 s;
  // Length is the 8000 samples actually held.
  test::WriteFile(dir.path() / "short.wav", Wav(8000, 1, 160000, 16000));
  const auto cut = OpenAudioFile((dir.path() / "short.wav").string(), error);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->Length(), 8000);
  EXPECT_EQ(cut->Warning(),
            "the file ends before its header says: it holds 1.0 s of the 10.0 s of sound the "
            "header promises (the file was cut short)");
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
  // 11/20 of the bytes, just past half of a two-frame pass.
  test::WriteFile(dir.path() / "cut.wav", bytes.substr(0, bytes.size() * 11 / 20));
  const std::vector<std::string> frames = DecodeFile(dir.path() / "cut.wav", error);
  // Checked before front(), which must not be called on an empty vector.
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), pass.frames.front());
}

TEST(AudioInput, ReadsRawSixteenBitSamples) {
  const test::ShortPass pass = test::MakeShortPass(8000);
  std::string raw;
  for (float s : pass.samples) {
    // Little-endian signed 16-bit, full scale 32767, the layout OpenRawSamples reads.
    const auto v = static_cast<std::int16_t>(s * 32767.0f);
    raw += static_cast<char>(v & 0xFF);
    raw += static_cast<char>((v >> 8) & 0xFF);
  }
  raw += 'x';  // a lone last byte is no sample
  // fmemopen, from POSIX, gives a FILE* over the string's buffer, standing in for a pipe.
  std::FILE* stream = fmemopen(raw.data(), raw.size(), "rb");
  ASSERT_NE(stream, nullptr);
  std::string error;
  auto input = OpenRawSamples(stream, 8000, error);
  ASSERT_NE(input, nullptr);
  std::vector<std::string> frames;
  EXPECT_TRUE(DecodeAudio(*input, {}, [&](const DecodedLine& l) { if (l.frame) frames.push_back(l.text); }, error));
  // Closed only after decoding, since the input reads from the stream until then.
  std::fclose(stream);
  EXPECT_EQ(frames, pass.frames);
}

// The progress callback returns whether to go on; returning false stops the decode.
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
  // A cancelled decode returns false but leaves the error empty, telling cancellation apart from
  // failure.
  EXPECT_EQ(error, "");
  // The last report is the one that returned false, at 0.3 or more; staying under 0.35 shows
  // progress is reported in steps smaller than 0.05.
  EXPECT_GE(last, 0.3);
  EXPECT_LT(last, 0.35);
}

}  // namespace
}  // namespace kirav::audio
