// Listening from a sound input, with a fake input: what arrives goes into the text box as a
// recording's decoding would give it, the operator's edits stay, and inputs that are missing,
// odd, lost mid-pass, silent or too fast for the buffer each end in a defined state.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <random>
#include <sstream>

#include "CwSynth.h"
#include "FakeSoundInputs.h"
#include "RecordingChart.h"
#include "WaitUntil.h"
#include "WindowFixture.h"
#include "decoding/audio/BeaconAudioDecoder.h"
#include "files/Configuration.h"
#include "window/ListenPanel.h"
#include "window/SpectrumStrip.h"

namespace kirav {
namespace {

using test::FakeSoundState;

bool WaitUntil(const std::function<bool()>& done, int ms = 30000) {
  return test::WaitUntil(done, ms);
}

// A pass of three frames at 8 kHz and what the recording path makes of it.
struct Pass {
  std::vector<float> samples;
  std::string recorded;  // the text, as Open recording puts it in the box
  double firstFrameEnd = 0;
};

const Pass& ThePass() {
  static const Pass pass = [] {
    std::mt19937 random(9);
    test::CwSignal signal;
    signal.text = "VVV DE QB8XR\n";
    for (char mode : {'8', '4', '8'}) signal.text += test::RandomFrame(mode, random) + "\nVVV\n";
    signal.wpm = 30;
    signal.snrDb = 15;
    Pass p;
    p.samples = test::SynthesizeCw(signal);
    p.firstFrameEnd = test::LineSpans(signal)[1].end;
    std::vector<audio::DecodedLine> lines;
    audio::BeaconAudioDecoder decoder(signal.sampleRate, {},
                                      [&](const audio::DecodedLine& l) { lines.push_back(l); });
    decoder.Push(p.samples.data(), p.samples.size());
    decoder.Finish();
    p.recorded = audio::LinesText(lines);
    return p;
  }();
  return pass;
}

class ListenPanelTest : public test::WindowFixture {
 protected:
  ListenPanelTest() {
    state->devices = {{"mic", "Microphone", false}, {"rx", "Receiver", true}};
    options.makeChart = [](QWidget*) { return std::make_unique<RecordingChart>(); };
    options.soundInputs = [this] { return std::make_unique<test::FakeSoundInputs>(state); };
  }

  ListenPanel& Panel() {
    Window().OpenListenPanel();
    return *Window().listenPanel();
  }
  std::string Text() { return Window().beaconText()->toPlainText().toStdString(); }

  // The pass's samples [from, to) in blocks of `chunk`, faster than they play but never more
  // than the listener's buffer holds: each five seconds once the listener has heard them.
  void Deliver(const ListenPanel& panel, std::size_t from, std::size_t to, std::size_t chunk) {
    const std::vector<float>& samples = ThePass().samples;
    for (std::size_t at = from; at < to;) {
      const std::size_t end = std::min(to, at + 5 * 8000);
      state->Deliver(samples, at, end, chunk);
      ASSERT_TRUE(WaitUntil([&] { return panel.Reading().heard == end; }));
      at = end;
    }
  }

  std::shared_ptr<FakeSoundState> state = std::make_shared<FakeSoundState>();
};

TEST_F(ListenPanelTest, TheTextArrivesAsTheRecordingGivesItAndTheOperatorsEditStays) {
  const Pass& pass = ThePass();
  ListenPanel& panel = Panel();
  EXPECT_EQ(panel.Inputs()->currentText(), "Receiver");  // the default, nothing remembered yet
  panel.Start();
  ASSERT_TRUE(panel.IsListening()) << panel.Status()->text().toStdString();
  EXPECT_EQ(state->openedId, "rx");
  EXPECT_FALSE(panel.StartButton()->isEnabled());

  // Odd blocks, and the operator writes above the arriving text meanwhile.
  const auto firstEnd = static_cast<std::size_t>((pass.firstFrameEnd + 1.5) * 8000);
  Deliver(panel, 0, firstEnd, 331);
  ASSERT_TRUE(WaitUntil([&] { return Window().records().FrameCount() == 1; }, 10000))
      << Text() << "\n"
      << panel.Status()->text().toStdString() << "\n"
      << pass.recorded;
  EXPECT_EQ(Window().recordScroll()->value(), Window().recordScroll()->maximum());
  QTextCursor top(Window().beaconText()->document());
  top.insertText(QStringLiteral("AOS 12:04\n"));
  Deliver(panel, firstEnd, pass.samples.size(), 4093);
  ASSERT_TRUE(WaitUntil([&] { return Window().records().FrameCount() == 3; }));
  panel.Stop();
  EXPECT_FALSE(state->open);
  EXPECT_EQ(Text(), "AOS 12:04\n" + pass.recorded);
  EXPECT_EQ(Window().recordScroll()->value(), Window().recordScroll()->maximum());
  EXPECT_TRUE(panel.StartButton()->isEnabled());
}

TEST_F(ListenPanelTest, AnInputLostMidPassStopsDecodingAndKeepsTheText) {
  const Pass& pass = ThePass();
  ListenPanel& panel = Panel();
  panel.Start();
  Deliver(panel, 0, static_cast<std::size_t>((pass.firstFrameEnd + 3) * 8000), 800);
  ASSERT_TRUE(WaitUntil([&] { return Window().records().FrameCount() == 1; }));
  const std::string before = Text();
  state->End(QStringLiteral("the input is no longer there"));
  EXPECT_FALSE(panel.IsListening());
  EXPECT_FALSE(state->open);
  const std::string status = panel.Status()->text().toStdString();
  EXPECT_NE(status.find("Receiver: the input is no longer there"), std::string::npos) << status;
  EXPECT_NE(status.find("the text so far stays"), std::string::npos) << status;
  EXPECT_EQ(Text().substr(0, before.size()), before);
  EXPECT_EQ(Window().records().FrameCount(), 1);
}

TEST_F(ListenPanelTest, RemembersTheInputChosenInTheUsersConfigurationFolder) {
  ListenPanel& panel = Panel();
  panel.Inputs()->setCurrentIndex(0);
  panel.Start();
  panel.Stop();
  window.reset();
  EXPECT_EQ(Panel().Inputs()->currentText(), "Microphone");
  EXPECT_TRUE(std::filesystem::exists(userDir.path() / "config" / "listen.ini"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "listen.ini"));
}

// listen.ini is read as conf.ini is: a named pipe is never opened (nothing waits for a writer),
// a large file is not read, a link to nothing is left alone; the panel says so, and listening
// works with the default input.
TEST_F(ListenPanelTest, AListenIniThatCannotBeTakenIsToldAndNeverWaitedFor) {
  const std::filesystem::path ini = userDir.path() / "config" / "listen.ini";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* atOpen;   // in the status when the panel opens
    const char* atStart;  // in the status while listening
  };
  const Case cases[] = {
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); },
       "It is a named pipe, not a regular file.", "It is not a regular file."},
      {"too large",
       [&] {
         test::WriteFile(ini, "[listen]\ninput=mic\n" + std::string(kMaxListenSettingsSize, '#'));
       },
       "The file is larger than", nullptr},
      {"link to nothing",
       [&] { std::filesystem::create_symlink(userDir.path() / "gone" / "listen.ini", ini); },
       "The input chosen cannot be remembered.", "It is a link to a file that is not there."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    std::filesystem::create_directories(ini.parent_path());
    std::filesystem::remove(ini);
    c.make();
    ListenPanel& panel = Panel();
    std::string status = panel.Status()->text().toStdString();
    EXPECT_NE(status.find(c.atOpen), std::string::npos) << status;
    EXPECT_EQ(panel.Inputs()->currentText(), "Receiver");
    panel.Start();
    ASSERT_TRUE(panel.IsListening());
    status = panel.Status()->text().toStdString();
    if (c.atStart != nullptr) {
      EXPECT_NE(status.find(c.atStart), std::string::npos) << status;
    }
    panel.Stop();
  }
  // A pipe, a link to nothing: still what they were.
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(ini)));
}

TEST_F(ListenPanelTest, InputsThatCannotBeListenedToLeaveEverythingAsItWas) {
  struct Case {
    const char* name;
    std::vector<SoundDevice> devices;
    double rate;
    QString openError;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"no input at all", {}, 8000, {}, "No sound input found; Start looks again."},
      {"a format it cannot open",
       {{"rx", "Receiver", true}},
       8000,
       "the input takes 200000 to 384000 Hz only",
       "Cannot listen to Receiver: the input takes 200000 to 384000 Hz only."},
      {"a rate the decoder does not take",
       {{"rx", "Receiver", true}},
       4000,
       {},
       "Cannot listen to Receiver: it delivers 4000 Hz; the decoder takes 8000 to 192000 Hz."},
  };
  for (const Case& c : cases) {
    state->devices = c.devices;
    state->rate = c.rate;
    state->openError = c.openError;
    window.reset();
    Window().beaconText()->setPlainText(QStringLiteral("VVV\n"));
    ListenPanel& panel = Panel();
    panel.Start();
    EXPECT_FALSE(panel.IsListening()) << c.name;
    EXPECT_FALSE(state->open) << c.name;
    EXPECT_EQ(panel.Status()->text().toStdString(), c.said) << c.name;
    EXPECT_TRUE(panel.StartButton()->isEnabled()) << c.name;
    EXPECT_EQ(Text(), "VVV\n") << c.name;
  }
}

TEST_F(ListenPanelTest, StartLooksAgainWhileNoInputIsFound) {
  ListenPanel& panel = Panel();
  // The sound server away: the input shown is gone and no other is there.
  state->devices = {};
  panel.Start();
  EXPECT_FALSE(panel.IsListening());
  EXPECT_EQ(panel.Status()->text(),
            "Receiver is no longer there, and no sound input is found; Start looks again.");
  EXPECT_TRUE(panel.StartButton()->isEnabled());
  panel.Start();
  EXPECT_EQ(panel.Status()->text(), "No sound input found; Start looks again.");
  EXPECT_TRUE(panel.StartButton()->isEnabled());
  // Back: the next Start finds the input and listens.
  state->devices = {{"rx", "Receiver", true}};
  panel.Start();
  EXPECT_TRUE(panel.IsListening());
  EXPECT_EQ(state->openedId, "rx");
}

TEST_F(ListenPanelTest, SaysWhenTheInputIsSilentOrDeliversNothing) {
  ListenPanel& panel = Panel();
  panel.Start();
  const std::vector<float> silence(8000, 0.0f);
  state->Deliver(silence, 0, silence.size(), 400);
  EXPECT_TRUE(WaitUntil([&] { return panel.Status()->text() == "Receiver is silent."; }, 5000))
      << panel.Status()->text().toStdString();
  const std::vector<float> hum(8000, 0.3f);
  state->Deliver(hum, 0, hum.size(), 400);
  EXPECT_TRUE(
      WaitUntil([&] { return panel.Status()->text() == "Nothing arrives from Receiver."; }, 5000))
      << panel.Status()->text().toStdString();
  EXPECT_TRUE(panel.IsListening());
  EXPECT_TRUE(Text().empty());
}

// A panel of its own (no window) over one fake receiver, its choice remembered in `dir`.
ListenPanelOptions OneReceiver(const std::shared_ptr<FakeSoundState>& state,
                               const test::TempDir& dir) {
  state->devices = {{"rx", "Receiver", true}};
  ListenPanelOptions options;
  options.inputs = std::make_unique<test::FakeSoundInputs>(state);
  options.settingsFile = QString::fromStdString((dir.path() / "listen.ini").string());
  return options;
}

// Two signals keyed in the passband, the beacon the weaker: the waterfall flags both, a click
// on the beacon's flag has the decoder try it, and the frames come from it.
TEST(ListenPanel, AClickOnASignalInTheWaterfallDecodesThatOne) {
  std::mt19937 random(41);
  test::CwSignal other;
  other.text = "VVV DE QB8XR\n";
  for (int i = 0; i < 12; ++i) other.text += "CQ CQ DE QB8XR QB8XR K\n";
  other.toneHz = 700;
  other.snrDb = 18;
  test::CwSignal beacon;
  // Its call sign first: the operator sees it come up before its first frame.
  beacon.text = "VVV VVV VVV DE QB8XR\n";
  std::vector<std::string> frames;
  for (char mode : {'8', '4', '2'}) {
    frames.push_back(test::RandomFrame(mode, random));
    beacon.text += frames.back() + "\nVVV\n";
  }
  beacon.toneHz = 1300;
  beacon.wpm = 24;
  beacon.noise = false;
  beacon.amplitude = other.amplitude / 3;
  beacon.leadSeconds = 8;
  std::vector<float> samples = test::SynthesizeCw(other);
  test::MixInto(samples, test::SynthesizeCw(beacon));

  auto state = std::make_shared<FakeSoundState>();
  test::TempDir dir;
  ListenPanelOptions options = OneReceiver(state, dir);
  std::string text;
  options.appendText = [&](const std::string& t) { text += t; };
  options.bufferSeconds = static_cast<double>(samples.size()) / 8000 + 1;
  ListenPanel panel(std::move(options));
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  panel.Start();
  // A second at a time until the waterfall flags both signals.
  std::size_t sent = 0;
  while (panel.Spectrum()->Signals().size() < 2 && sent < samples.size() / 2) {
    const std::size_t end = sent + 8000;
    state->Deliver(samples, sent, end, 800);
    ASSERT_TRUE(WaitUntil([&] { return panel.Reading().heard == end; }));
    panel.Poll();
    sent = end;
  }
  ASSERT_EQ(panel.Spectrum()->Signals().size(), 2u);
  SpectrumStrip& strip = *panel.Spectrum();
  EXPECT_NEAR(strip.Signals()[1].hz, 1300, 10);
  QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(strip.XOf(1300) + 4, strip.height() / 2));
  const std::string trying = panel.Status()->text().toStdString();
  const std::size_t at = trying.find("Trying the signal at ");
  ASSERT_NE(at, std::string::npos) << trying;
  EXPECT_NEAR(std::stod(trying.substr(at + 21)), 1300, 10) << trying;

  // A second at a time again: once the first frame came, its signal's flag is the one the
  // frames came from, and the panel no longer says it is trying.
  bool flagged = false;
  while (sent < samples.size()) {
    const std::size_t end = std::min(samples.size(), sent + 8000);
    state->Deliver(samples, sent, end, 800);
    ASSERT_TRUE(WaitUntil([&] { return panel.Reading().heard == end; }));
    sent = end;
    panel.Poll();
    if (flagged || panel.Reading().frameToneHz == 0) continue;
    flagged = true;
    EXPECT_NEAR(panel.Reading().frameToneHz, 1300, 5);
    EXPECT_EQ(panel.Status()->text().toStdString().find("Trying"), std::string::npos);
    const std::vector<SpectrumStrip::Signal>& flags = panel.Spectrum()->Signals();
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_FALSE(flags[0].frames);
    EXPECT_TRUE(flags[1].frames);
  }
  EXPECT_TRUE(flagged);
  panel.Stop();
  std::vector<std::string> got;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("QZ7KTR", 0) == 0) got.push_back(line);
  EXPECT_EQ(got, frames);
}

// A sound server that goes away leaves its input neither failed nor delivering: listening ends
// as for a lost input, and Start lists the inputs again, so that it works once the server is
// back and says so when the input is gone.
TEST(ListenPanel, AnInputThatStopsDeliveringEndsListeningAndStartListsTheInputsAgain) {
  auto state = std::make_shared<FakeSoundState>();
  test::TempDir dir;
  ListenPanelOptions options = OneReceiver(state, dir);
  options.stalledSeconds = 0.3;
  ListenPanel panel(std::move(options));
  panel.Start();
  const std::vector<float> hum(800, 0.3f);
  state->Deliver(hum, 0, hum.size(), 400);
  EXPECT_TRUE(WaitUntil([&] { return !panel.IsListening(); }, 5000));
  EXPECT_FALSE(state->open);
  const std::string status = panel.Status()->text().toStdString();
  EXPECT_NE(status.find("Receiver: nothing has arrived for 0.3 s"), std::string::npos) << status;
  EXPECT_TRUE(panel.StartButton()->isEnabled());

  // The server back with its inputs under new names: the one shown is gone.
  state->devices = {{"rx2", "Receiver", true}};
  panel.Start();
  EXPECT_FALSE(panel.IsListening());
  EXPECT_EQ(panel.Status()->text(), "Receiver is no longer there; the inputs are listed again.");
  EXPECT_EQ(panel.Inputs()->currentData().toString(), "rx2");
  panel.Start();
  EXPECT_TRUE(panel.IsListening());
  EXPECT_EQ(state->openedId, "rx2");
  panel.Stop();
}

TEST(ListenPanel, SaysHowMuchAudioAFullBufferLost) {
  auto state = std::make_shared<FakeSoundState>();
  test::TempDir dir;
  ListenPanelOptions options = OneReceiver(state, dir);
  options.bufferSeconds = 0.1;
  ListenPanel panel(std::move(options));
  panel.Start();
  // Two seconds at once into a tenth of a second of room.
  const std::vector<float> block(16000, 0.0f);
  state->Deliver(block, 0, block.size(), block.size());
  panel.Poll();
  EXPECT_NE(
      panel.Status()->text().toStdString().find("The decoder fell behind: 1.9 s of audio lost."),
      std::string::npos)
      << panel.Status()->text().toStdString();
}

}  // namespace
}  // namespace kirav
