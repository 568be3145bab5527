// kirav-decode --audio and --iq: the command line's contract and its bad inputs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <complex>

#include "AudioFiles.h"
#include "TempDir.h"
#include "decoding/Csv.h"

namespace kirav {
namespace {

struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

ToolRun RunTool(const std::string& arguments, const std::filesystem::path& input = "/dev/null") {
  test::TempDir dir;
  const std::string command = std::string(KIRAV_DECODE_EXE) + " " + arguments + " <'" +
                              input.string() + "' >" + (dir.path() / "out").string() + " 2>" +
                              (dir.path() / "err").string();
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadFile(dir.path() / "out"),
          test::ReadFile(dir.path() / "err")};
}

const std::string kCsvHeader = kirav::RecordsCsv(kirav::RecordTable());

class AudioTool : public ::testing::Test {
 protected:
  void SetUp() override {
    pass_ = test::MakeShortPass(8000);
    wav_ = dir_.path() / "pass.wav";
    ASSERT_TRUE(test::WriteRecording(wav_, pass_.samples, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  }
  std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

  test::TempDir dir_;
  test::ShortPass pass_;
  std::filesystem::path wav_;
};

TEST_F(AudioTool, PrintsTheFramesAsCsvOrAsText) {
  ToolRun run = RunTool("--audio " + Quoted(wav_));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(run.out.starts_with(kCsvHeader));
  const std::string rows = run.out.substr(kCsvHeader.size());
  ASSERT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2);
  EXPECT_TRUE(rows.starts_with("1,8,"));
  EXPECT_NE(rows.find("\n2,4,"), std::string::npos);

  run = RunTool("--text --audio " + Quoted(wav_));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "VVV\n" + pass_.frames[0] + "\nVVV\n" + pass_.frames[1] + "\nVVV\n");

  // Told the tone and the speed, or reading the WAV stream or raw samples from a pipe.
  EXPECT_EQ(RunTool("--audio " + Quoted(wav_) + " --text --wpm 24").out, run.out);
  EXPECT_EQ(RunTool("--audio " + Quoted(wav_) + " --text --tone 800 --wpm 24").out, run.out);
  EXPECT_EQ(RunTool("--audio - --text", wav_).out, run.out);
  std::string raw;
  for (float s : pass_.samples) {
    const auto v = static_cast<std::int16_t>(s * 32767.0f);
    raw += static_cast<char>(v & 0xFF);
    raw += static_cast<char>((v >> 8) & 0xFF);
  }
  test::WriteFile(dir_.path() / "pass.raw", raw);
  EXPECT_EQ(RunTool("--audio - --rate 8000 --text", dir_.path() / "pass.raw").out, run.out);
}

TEST_F(AudioTool, ReadErrorsNameTheFileAndTheReasonOnOneLine) {
  test::WriteFile(dir_.path() / "notes.wav", "these are notes, not audio\n");
  test::WriteFile(dir_.path() / "empty.flac", "");
  for (const std::string name : {"missing.wav", "notes.wav", "empty.flac"}) {
    const auto path = dir_.path() / name;
    const ToolRun run = RunTool("--audio " + Quoted(path));
    EXPECT_EQ(run.exitCode, 1) << name;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_TRUE(run.err.starts_with("kirav-decode: " + path.string() + ": ")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  const ToolRun stream = RunTool("--audio -", dir_.path() / "notes.wav");
  EXPECT_EQ(stream.exitCode, 1);
  EXPECT_TRUE(stream.err.starts_with("kirav-decode: -: ")) << stream.err;
}

// Output that cannot be written is told and fails; a recording shorter than its header says
// is decoded as far as it goes, with a warning.
TEST_F(AudioTool, SaysWhatWentWrongWithTheOutputOrTheRecording) {
  const std::string full = "kirav-decode: cannot write the output: No space left on device\n";
  for (const std::string& args : {"--audio " + Quoted(wav_), "--audio " + Quoted(wav_) + " --help",
                                  "--audio " + Quoted(wav_) + " --text"}) {
    const std::string err = (dir_.path() / "err").string();
    const std::string command = std::string(KIRAV_DECODE_EXE) + " " + args + " >/dev/full 2>" + err;
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args;
    EXPECT_EQ(test::ReadFile(err), full) << args;
  }

  const std::string bytes = test::ReadFile(wav_);
  const auto cut = dir_.path() / "cut.wav";
  test::WriteFile(cut, bytes.substr(0, bytes.size() * 11 / 20));
  const ToolRun run = RunTool("--audio " + Quoted(cut));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.starts_with(kCsvHeader + "1,8,")) << run.out;
  EXPECT_TRUE(run.err.starts_with("kirav-decode: " + cut.string() +
                                  ": warning: the file ends before its header says"))
      << run.err;
}

TEST_F(AudioTool, RejectsBadOptionsAsUsageErrors) {
  for (const std::string args :
       {"--audio", "--audio - --rate 1000", "--audio - --rate fast", "--audio x.wav --rate 8000",
        "--audio x.wav --tone 50", "--audio x.wav --wpm 0", "--audio x.wav --bogus",
        "--audio x.wav y.wav", "--audio x.wav --passband --tone 800",
        "--audio x.wav --single-tone --tone 800", "--audio x.wav --passband --single-tone", "--iq",
        "--iq - --rate 100", "--iq x.wav --tone 800", "--iq x.wav --passband",
        "--iq x.wav --single-tone", "--iq x.wav --audio y.wav"}) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.exitCode, 2) << args;
    EXPECT_TRUE(run.err.starts_with("kirav-decode: ")) << args;
  }
}

// The whole passband is read by default: a clean recording to the same frames as one steady
// tone read alone (--single-tone), and the beacon beside a carrier 10 dB stronger 80 Hz away,
// where the carrier takes the single tone's place.
TEST_F(AudioTool, ReadsThePassbandByDefaultAndTheBeaconBesideACarrier) {
  const ToolRun passband = RunTool("--audio " + Quoted(wav_) + " --text");
  EXPECT_EQ(RunTool("--audio " + Quoted(wav_) + " --text --passband").out, passband.out);
  EXPECT_EQ(RunTool("--audio " + Quoted(wav_) + " --text --single-tone").out, passband.out);

  const std::vector<float> samples = test::BesideACarrier(pass_.samples, 8000);
  const auto mixed = dir_.path() / "carrier.wav";
  ASSERT_TRUE(test::WriteRecording(mixed, samples, 8000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  const ToolRun run = RunTool("--audio " + Quoted(mixed));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.substr(std::min(run.out.size(), kCsvHeader.size()), 4), "1,8,") << run.out;
  EXPECT_EQ(RunTool("--audio " + Quoted(mixed) + " --single-tone").out, kCsvHeader);
  // A stream is read as one tone unless the whole passband is asked for.
  EXPECT_EQ(RunTool("--audio -", mixed).out, kCsvHeader);
  const ToolRun whole = RunTool("--audio - --passband", mixed);
  EXPECT_EQ(whole.out.substr(std::min(whole.out.size(), kCsvHeader.size()), 4), "1,8,")
      << whole.out;
}

// IQ: a pass whose beacon moves with Doppler, as a stereo float WAV and as raw 16-bit pairs,
// from a file or standard input; what is not an IQ recording of the beacon gives a message or
// no frames, and ends.
class IqTool : public AudioTool {
 protected:
  // The short pass as IQ at `rate`, the offset swinging 2 kHz at up to 200 Hz/s.
  std::vector<std::complex<float>> Iq(double rate) {
    test::CwSignal signal;
    signal.text = "VVV\n" + pass_.frames[0] + "\nVVV\n" + pass_.frames[1] + "\nVVV\n";
    signal.wpm = 24;
    signal.snrDb = 10;
    signal.sampleRate = rate;
    return test::KeyedIq(signal, test::DopplerCurve(40, 1000, 5));
  }
  std::filesystem::path Raw(const std::string& name, const std::vector<std::complex<float>>& iq) {
    std::string raw;
    for (const auto& v : iq)
      for (float part : {v.real(), v.imag()}) {
        const auto x = static_cast<std::int16_t>(std::clamp(part, -1.0f, 1.0f) * 32767.0f);
        raw += static_cast<char>(x & 0xFF);
        raw += static_cast<char>((x >> 8) & 0xFF);
      }
    test::WriteFile(dir_.path() / name, raw);
    return dir_.path() / name;
  }
};

TEST_F(IqTool, ReadsAStereoWavOrRawPairsWithDoppler) {
  const std::string text = "VVV\n" + pass_.frames[0] + "\nVVV\n" + pass_.frames[1] + "\nVVV\n";
  const auto iq = Iq(24000);
  std::vector<float> interleaved;
  for (const auto& v : iq) interleaved.insert(interleaved.end(), {v.real(), v.imag()});
  const auto wav = dir_.path() / "pass-iq.wav";
  SF_INFO info{};
  info.samplerate = 24000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(wav.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(iq.size()));
  sf_close(file);

  ToolRun run = RunTool("--iq " + Quoted(wav));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with(kCsvHeader + "1,8,")) << run.out;
  EXPECT_EQ(RunTool("--iq - --text", wav).out, text);
  const auto raw = Raw("pass.iq", iq);
  EXPECT_EQ(RunTool("--iq " + Quoted(raw) + " --rate 24000 --text").out, text);
  EXPECT_EQ(RunTool("--iq - --rate 24000 --text", raw).out, text);
}

TEST_F(IqTool, WhatIsNotTheBeaconInIqGivesAMessageOrNoFrames) {
  // Audio given as IQ: one channel is refused; read as raw pairs, it gives no frames.
  ToolRun run = RunTool("--iq " + Quoted(wav_));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("two channels"), std::string::npos) << run.err;
  run = RunTool("--iq - --rate 8000", wav_);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, kCsvHeader);
  // Stereo audio, the same sound on both channels: told, not read as a band.
  {
    SF_INFO info{};
    SNDFILE* in = sf_open(wav_.c_str(), SFM_READ, &info);
    ASSERT_NE(in, nullptr);
    std::vector<float> mono(static_cast<std::size_t>(info.frames));
    sf_readf_float(in, mono.data(), info.frames);
    sf_close(in);
    std::vector<float> both;
    for (float v : mono) both.insert(both.end(), {v, v});
    const auto stereo = dir_.path() / "stereo.wav";
    info.channels = 2;
    SNDFILE* out = sf_open(stereo.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr);
    sf_writef_float(out, both.data(), static_cast<sf_count_t>(mono.size()));
    sf_close(out);
    run = RunTool("--iq " + Quoted(stereo));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(
        run.err.find("its two channels carry the same sound: it is audio, not an IQ recording"),
        std::string::npos)
        << run.err;
  }

  // The pass told at the wrong rate; a 2 MHz recording of carriers and noise.
  const auto pass = Raw("pass.iq", Iq(16000));
  run = RunTool("--iq " + Quoted(pass) + " --rate 48000");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, kCsvHeader);
  test::CwSignal carriers;
  carriers.sampleRate = 2e6;
  carriers.text = "T";
  carriers.dashDots = 60;  // 3 s at 20 WPM
  carriers.leadSeconds = carriers.tailSeconds = 0.2;
  carriers.snrDb = 20;
  std::vector<std::complex<float>> wide = test::KeyedIq(carriers, [](double) { return 300e3; });
  carriers.noise = false;
  const auto other = test::KeyedIq(carriers, [](double) { return -12345.0; });
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] += other[i];
  run = RunTool("--iq " + Quoted(Raw("wide.iq", wide)) + " --rate 2000000");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, kCsvHeader);
}

// The main help points at "kirav-decode --audio --help": that, and --help anywhere after
// --audio, prints the audio help.
TEST_F(AudioTool, HelpAfterAudioPrintsTheAudioHelp) {
  for (const std::string args : {"--audio --help", "--audio x.wav --help", "--help --audio"}) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.exitCode, 0) << args;
    EXPECT_NE(run.out.find("--audio"), std::string::npos) << args;
    EXPECT_EQ(run.err, "") << args;
  }
}

}  // namespace
}  // namespace kirav
