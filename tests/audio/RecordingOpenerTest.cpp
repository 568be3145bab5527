// File > "Open recording..." and "Open IQ recording...": the text box gets the recovered
// text as one undo step, read from the whole passband; Cancel and unreadable files leave it as
// it was.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

#include "AudioFiles.h"
#include "TempDir.h"
#include "window/FileActions.h"
#include "window/RecordingOpener.h"

namespace kirav {
namespace {

// Each test starts from the same state: an 8000 Hz 16-bit PCM pass.wav in a temporary folder, the
// dialogs replaced by lambdas, and the box holding "pasted text". That text is what undo must
// bring back and what any failed or cancelled open must leave in place.
class OpenRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pass_ = test::MakeShortPass(8000);
    ASSERT_TRUE(test::WriteRecording(dir_.path() / "pass.wav", pass_.samples, 8000,
                                     SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // The stubbed open dialog returns whatever chosen_ holds when it is called, so every test sets
    // chosen_ before opening, and an empty chosen_ plays the part of Cancel.
    dialogs_.openRecordingPath = [this](QWidget*) { return chosen_; };
    // Errors are collected instead of shown, so tests can count them and check that each begins
    // with the chosen path.
    dialogs_.showError = [this](QWidget*, const QString&, const QString& message) {
      errors_.push_back(message);
    };
    box_.setPlainText(QStringLiteral("pasted text"));
  }

  test::TempDir dir_;
  test::ShortPass pass_;
  FileDialogs dialogs_;
  QString chosen_;
  std::vector<QString> errors_;
  QPlainTextEdit box_;
};

// The expected text is the two frames of the short pass, each between "VVV" lines.
TEST_F(OpenRecordingTest, PutsTheRecoveredTextInTheBoxAsOneUndoStep) {
  chosen_ = QString::fromStdString((dir_.path() / "pass.wav").string());
  int changes = 0;
  QObject::connect(&box_, &QPlainTextEdit::textChanged, [&] { ++changes; });
  OpenRecording(nullptr, &box_, dialogs_);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(box_.toPlainText().toStdString(),
            "VVV\n" + pass_.frames[0] + "\nVVV\n" + pass_.frames[1] + "\nVVV\n");
  // GE, not EQ, because textChanged may fire more than once. What proves it is one undo step is
  // that the single undo below returns the box to the pasted text.
  EXPECT_GE(changes, 1);
  box_.undo();
  EXPECT_EQ(box_.toPlainText(), QStringLiteral("pasted text"));
}

// The whole passband is read, as kirav-decode reads a recording: the beacon comes through
// beside a carrier 10 dB stronger 80 Hz away.
TEST_F(OpenRecordingTest, ReadsTheBeaconBesideACarrier) {
  const auto mixed = dir_.path() / "carrier.wav";
  // The mixed samples are written as float WAV at the same 8000 Hz rate, and the dialog is pointed
  // at that file instead of pass.wav.
  ASSERT_TRUE(test::WriteRecording(mixed, test::BesideACarrier(pass_.samples, 8000), 8000,
                                   SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  chosen_ = QString::fromStdString(mixed.string());
  OpenRecording(nullptr, &box_, dialogs_);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(box_.toPlainText().toStdString(),
            "VVV\n" + pass_.frames[0] + "\nVVV\n" + pass_.frames[1] + "\nVVV\n");
}

TEST_F(OpenRecordingTest, CancelAndUnreadableFilesLeaveTheTextAsItWas) {
  chosen_ = QString::fromStdString((dir_.path() / "pass.wav").string());
  // The fourth argument is the progress callback, given the share done so far. It returns true
  // until half the file is read and then false, which cancels halfway. Cancelling this way must
  // neither change the box nor report an error.
  OpenRecording(nullptr, &box_, dialogs_, [](double share) { return share < 0.5; });
  EXPECT_EQ(box_.toPlainText(), QStringLiteral("pasted text"));
  EXPECT_TRUE(errors_.empty());

  // Text bytes under a .wav name: the extension alone does not make a recording. Opening it must
  // give exactly one error, prefixed with the path and ": ".
  test::WriteFile(dir_.path() / "notes.wav", "not audio");
  chosen_ = QString::fromStdString((dir_.path() / "notes.wav").string());
  OpenRecording(nullptr, &box_, dialogs_);
  EXPECT_EQ(box_.toPlainText(), QStringLiteral("pasted text"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].startsWith(chosen_ + QStringLiteral(": "))) << errors_[0].toStdString();

  chosen_.clear();  // the dialog cancelled
  OpenRecording(nullptr, &box_, dialogs_);
  EXPECT_EQ(box_.toPlainText(), QStringLiteral("pasted text"));
  // The count is still 1: a cancelled dialog adds no message.
  EXPECT_EQ(errors_.size(), 1u);
}

// An IQ pass as an SDR records it: a beacon frame keyed around `offsetHz` from the band's
// middle in complex baseband, swinging 400 Hz with Doppler, in complex noise.
struct IqPass {
  // The beacon text the decoder is expected to find as a line of its own.
  std::string frame;
  std::vector<std::complex<float>> samples;
};

// The generator is seeded with 7, so each call builds the same frame. The keyed text has the same
// VVV framing as the audio pass, at 24 wpm and 20 dB SNR. The tone's frequency at time t is
// offsetHz plus the Doppler curve at t.
IqPass MakeIqPass(double rate, double offsetHz) {
  std::mt19937 random(7);
  IqPass pass;
  pass.frame = test::RandomFrame('8', random);
  test::CwSignal signal;
  signal.text = "VVV\n" + pass.frame + "\nVVV\n";
  signal.wpm = 24;
  signal.snrDb = 20;
  signal.sampleRate = rate;
  const std::function<double(double)> doppler = test::DopplerCurve(15, 200, 5);
  pass.samples = test::KeyedIq(signal, [&](double t) { return offsetHz + doppler(t); });
  return pass;
}

// Writes a two-channel WAV. sf_writef_float counts frames, not floats, so iq.size() frames means 2
// × iq.size() floats. The cast relies on std::complex<float> being laid out as real then
// imaginary. Returns true only if every frame was written, and the file is closed either way.
bool WriteIqWav(const std::filesystem::path& path, const std::vector<std::complex<float>>& iq,
                int rate, int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  // I left, Q right: the pairs' floats as they lie in memory.
  const sf_count_t written = sf_writef_float(file, reinterpret_cast<const float*>(iq.data()),
                                             static_cast<sf_count_t>(iq.size()));
  sf_close(file);
  return written == static_cast<sf_count_t>(iq.size());
}

void WriteRawIq(const std::filesystem::path& path, const std::vector<std::complex<float>>& iq) {
  std::string bytes;
  for (const std::complex<float>& pair : iq) {
    for (const float part : {pair.real(), pair.imag()}) {
      const auto value = static_cast<std::uint16_t>(
          static_cast<std::int16_t>(std::lround(std::clamp(part, -1.0f, 1.0f) * 32767)));
      bytes += static_cast<char>(value & 0xff);
      bytes += static_cast<char>(value >> 8);
    }
  }
  test::WriteFile(path, bytes);
}

// Adds the IQ open dialog, again returning chosen_, and a rate dialog that counts how often it is
// asked and returns rate_.
class OpenIqRecordingTest : public OpenRecordingTest {
 protected:
  void SetUp() override {
    OpenRecordingTest::SetUp();
    dialogs_.openIqRecordingPath = [this](QWidget*) { return chosen_; };
    dialogs_.iqSampleRate = [this](QWidget*, const QString&) {
      ++ratesAsked_;
      return rate_;
    };
  }

  QString Path(const std::string& name) const {
    return QString::fromStdString((dir_.path() / name).string());
  }

  // The band's rate, the beacon 3 kHz above its middle.
  static constexpr int kRate = 16000;
  // In complex baseband at 16000 Hz the band spans -8000 to +8000 Hz, so 3000 Hz plus the Doppler
  // swing stays inside it.
  static constexpr double kOffsetHz = 3000;
  // What the rate dialog answers; nullopt stands for the operator cancelling it.
  std::optional<double> rate_;
  int ratesAsked_ = 0;
};

// DecodeIqRecording is called directly so that its summary can be checked. quiet.wav still yields
// a RecoveredText, with "no beacon frame found" as its summary rather than an error.
TEST_F(OpenIqRecordingTest, AStereoWavAndRawPairsAtTheGivenRateDecodeToTheFrame) {
  const IqPass pass = MakeIqPass(kRate, kOffsetHz);
  ASSERT_TRUE(
      WriteIqWav(dir_.path() / "band.wav", pass.samples, kRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  WriteRawIq(dir_.path() / "band.raw", pass.samples);
  // The band with nothing keyed in it: the same noise, the beacon left out.
  test::CwSignal nothing;
  nothing.text = " ";
  nothing.sampleRate = kRate;
  nothing.snrDb = 20;
  ASSERT_TRUE(WriteIqWav(dir_.path() / "quiet.wav",
                         test::KeyedIq(nothing, [](double) { return 0; }), kRate,
                         SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  rate_ = kRate;
  struct Case {
    const char* file;
    int ratesAsked;  // only a file without a header has the operator give its rate
    const char* summary;
  };
  const Case cases[] = {
      {"band.wav", 0, "IQ recording band.wav: 1 beacon frame decoded"},
      {"band.raw", 1, "IQ recording band.raw: 1 beacon frame decoded"},
      {"quiet.wav", 0, "IQ recording quiet.wav: no beacon frame found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Reset for each case, since the expected count applies to one case only.
    ratesAsked_ = 0;
    chosen_ = Path(c.file);
    double lastShare = 0;
    const std::optional<RecoveredText> recovered =
        DecodeIqRecording(nullptr, dialogs_, [&](double share) {
          lastShare = share;
          return true;
        });
    EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0].toStdString());
    EXPECT_EQ(ratesAsked_, c.ratesAsked);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->summary, QLatin1String(c.summary));
    // The text is split into lines, so the frame must appear as a whole line. It must be present
    // for both band files and absent for quiet.wav.
    EXPECT_EQ(recovered->text.split('\n').contains(QString::fromStdString(pass.frame)),
              c.file != std::string("quiet.wav"))
        << recovered->text.toStdString();
    // The last share reported must pass 0.9, so progress is reported right up to the end of the
    // file.
    EXPECT_GT(lastShare, 0.9);
  }
}

// Each case must leave the box untouched and give exactly one message starting with the path and
// containing the expected reason, except the cancelled rate dialog, which gives none.
TEST_F(OpenIqRecordingTest, WhatIsNotAnIqRecordingIsToldAndTheTextStays) {
  ASSERT_TRUE(test::WriteRecording(dir_.path() / "slow.wav", std::vector<float>(8000, 0.1f), 4000,
                                   SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2));
  // Stereo audio: a tone, the same on both channels, longer than it takes to tell.
  std::vector<float> tone(static_cast<std::size_t>(6 * kRate));
  // A 700 Hz sine at amplitude 0.3, 6 × 16000 = 96000 samples long.
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.3f * static_cast<float>(
                         std::sin(2 * std::numbers::pi * 700 * static_cast<double>(i) / kRate));
  ASSERT_TRUE(test::WriteRecording(dir_.path() / "stereo.wav", tone, kRate,
                                   SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2));
  test::WriteFile(dir_.path() / "empty.iq", "");
  // Non-empty bytes with no header, so the rate is asked for, and the rate given alone decides the
  // outcome.
  test::WriteFile(dir_.path() / "band.iq", std::string(4000, '\x10'));
  std::filesystem::create_directory(dir_.path() / "folder");
  struct Case {
    const char* file;
    std::optional<double> rate;  // what the operator gives when asked
    const char* told;            // in the message after the path; null: nothing told
  };
  const Case cases[] = {
      {"pass.wav", kRate, "one channel: it is audio, not IQ"},
      {"slow.wav", kRate, "unsupported sample rate 4000 Hz"},
      {"stereo.wav", kRate,
       "its two channels carry the same sound: it is audio, not an IQ recording"},
      {"band.iq", 100, "unsupported sample rate 100 Hz"},
      {"band.iq", std::nullopt, nullptr},  // the rate dialog cancelled
      {"empty.iq", kRate, "the file is empty"},
      {"folder", kRate, "it is a folder"},
      {"missing.wav", kRate, "there is no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Cleared for each case, so each case's message count stands alone.
    errors_.clear();
    rate_ = c.rate;
    chosen_ = Path(c.file);
    OpenIqRecording(nullptr, &box_, dialogs_);
    EXPECT_EQ(box_.toPlainText(), QStringLiteral("pasted text"));
    if (c.told == nullptr) {
      EXPECT_TRUE(errors_.empty());
      continue;
    }
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].startsWith(chosen_ + QStringLiteral(": "))) << errors_[0].toStdString();
    EXPECT_TRUE(errors_[0].contains(QLatin1String(c.told))) << errors_[0].toStdString();
  }
}

// Same as the audio cancel: the progress callback stops the decode halfway through a 16-bit IQ
// WAV, and the box must keep its text with no error shown.
TEST_F(OpenIqRecordingTest, CancelLeavesTheTextAsItWas) {
  const IqPass pass = MakeIqPass(kRate, kOffsetHz);
  ASSERT_TRUE(
      WriteIqWav(dir_.path() / "band.wav", pass.samples, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  chosen_ = Path("band.wav");
  OpenIqRecording(nullptr, &box_, dialogs_, [](double share) { return share < 0.5; });
  EXPECT_EQ(box_.toPlainText(), QStringLiteral("pasted text"));
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace kirav
