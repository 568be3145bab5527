// The sound server's inputs against a private server of the test's own (PulseAudio with a null
// sink, on a socket in a temporary folder): listing, recording, an input refused or taken
// away, and the server going away and coming back while the program goes on.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

#include "TempDir.h"
#include "WaitUntil.h"
#include "window/SystemSoundInputs.h"

namespace kirav {
namespace {

bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
  return test::WaitUntil(done, ms);
}

// The environment variable `name` set for the test's life, put back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value)
      : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

constexpr char kSink[] = "kirav_test";

// A sound server only this test talks to: its socket, cookie and files in a temporary folder,
// started again on the same socket as a server that came back is.
class PrivateSoundServer {
 public:
  PrivateSoundServer()
      : folder_("kirav-pulse"),
        socket_(QString::fromStdString((folder_.path() / "native").string())),
        server_("PULSE_SERVER", "unix:" + socket_.toUtf8()),
        config_("PULSE_CLIENTCONFIG", Path("client.conf")) {
    test::WriteFile(folder_.path() / "client.conf",
                    "autospawn = no\ncookie-file = " + Path("cookie").toStdString() + "\n");
  }
  ~PrivateSoundServer() { Stop(); }

  // Empty when the server answers, else what went wrong.
  QString Start() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) return QStringLiteral("no pulseaudio to run (scripts/deps.sh test)");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
      env.insert(QString::fromLatin1(name), QString::fromUtf8(Path("home")));
    std::filesystem::create_directories(folder_.path() / "home");
    std::filesystem::permissions(folder_.path() / "home", std::filesystem::perms::owner_all);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                             QStringLiteral("--exit-idle-time=-1"),
                             QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=no"),
                             QStringLiteral("--load=module-native-protocol-unix socket=%1 "
                                            "auth-anonymous=1")
                                 .arg(socket_),
                             QStringLiteral("--load=module-null-sink sink_name=%1").arg(kSink)});
    if (!process_.waitForStarted(5000)) return QStringLiteral("pulseaudio did not start");
    if (!WaitUntil([] { return pulse::ListInputs().has_value(); }))
      return QStringLiteral("pulseaudio did not answer: ") + process_.readAll();
    return {};
  }

  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }

  // Runs pactl against the server; its output.
  QString Pactl(const QStringList& args) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), args);
    pactl.waitForFinished(5000);
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
  }

 private:
  QByteArray Path(const char* name) const {
    return QByteArray::fromStdString((folder_.path() / name).string());
  }

  test::TempDir folder_;
  QString socket_;
  ScopedEnv server_;
  ScopedEnv config_;
  QProcess process_;
};

// What an open input delivered and told, from any thread.
struct Delivered {
  std::atomic<std::size_t> samples{0};
  std::atomic<bool> outOfRange{false};
  std::vector<QString> ended;  // the opening thread's

  SoundSink Sink() {
    SoundSink sink;
    sink.samples = [this](const float* s, std::size_t count) {
      if (std::any_of(s, s + count, [](float v) { return !(v >= -1 && v <= 1); }))
        outOfRange = true;
      samples += count;
    };
    sink.ended = [this](const QString& reason) { ended.push_back(reason); };
    return sink;
  }
};

const QString kMonitor = QStringLiteral("%1.monitor").arg(kSink);

TEST(PulseSoundInputs, ListsAndRecordsAndFindsTheServerAgainOnceItIsBack) {
  PrivateSoundServer server;
  // No server: nothing listed, and opening says no server answered (Qt's inputs take over).
  EXPECT_FALSE(pulse::ListInputs().has_value());
  {
    Delivered delivered;
    QString error;
    bool answered = true;
    EXPECT_EQ(pulse::OpenInput(kMonitor, delivered.Sink(), error, answered), nullptr);
    EXPECT_FALSE(answered);
  }

  ASSERT_EQ(server.Start(), QString());
  const std::optional<std::vector<SoundDevice>> devices = pulse::ListInputs();
  ASSERT_TRUE(devices.has_value());
  const auto monitor = std::find_if(devices->begin(), devices->end(),
                                    [](const SoundDevice& d) { return d.id == kMonitor; });
  ASSERT_NE(monitor, devices->end()) << "the null sink's monitor is listed";
  EXPECT_TRUE(monitor->isDefault);
  EXPECT_FALSE(monitor->name.isEmpty());

  Delivered delivered;
  QString error;
  bool answered = false;
  std::unique_ptr<SoundStream> stream =
      pulse::OpenInput(kMonitor, delivered.Sink(), error, answered);
  ASSERT_NE(stream, nullptr) << error.toStdString();
  EXPECT_TRUE(answered);
  const double rate = stream->SampleRate();
  EXPECT_GE(rate, 8000);
  EXPECT_LE(rate, 192000);
  EXPECT_TRUE(stream->Format().contains(QStringLiteral("1 channel, float")))
      << stream->Format().toStdString();
  // A null sink's monitor delivers silence in real time: a fifth of a second of it.
  EXPECT_TRUE(WaitUntil([&] { return static_cast<double>(delivered.samples.load()) > rate / 5; }));
  EXPECT_FALSE(delivered.outOfRange);

  // The server goes away: told once, on this thread, in words for the operator.
  server.Stop();
  ASSERT_TRUE(WaitUntil([&] { return !delivered.ended.empty(); }));
  QTest::qWait(200);
  ASSERT_EQ(delivered.ended.size(), 1u);
  EXPECT_TRUE(delivered.ended[0].startsWith(QStringLiteral("the sound server went away")))
      << delivered.ended[0].toStdString();
  stream.reset();

  // Back on the same socket: found again and listened to, in the same process.
  ASSERT_EQ(server.Start(), QString());
  Delivered again;
  stream = pulse::OpenInput(kMonitor, again.Sink(), error, answered);
  ASSERT_NE(stream, nullptr) << error.toStdString();
  EXPECT_TRUE(WaitUntil([&] { return static_cast<double>(again.samples.load()) > rate / 5; }));
  // Closed, it delivers nothing more, and tells nothing.
  stream.reset();
  const std::size_t closedAt = again.samples;
  QTest::qWait(200);
  EXPECT_EQ(again.samples, closedAt);
  EXPECT_TRUE(again.ended.empty());
}

TEST(PulseSoundInputs, AnInputNotThereIsRefusedAndOneTakenAwayEnds) {
  PrivateSoundServer server;
  ASSERT_EQ(server.Start(), QString());
  Delivered delivered;
  QString error;
  bool answered = false;
  EXPECT_EQ(pulse::OpenInput(QStringLiteral("no_such_input"), delivered.Sink(), error, answered),
            nullptr);
  EXPECT_TRUE(answered);
  EXPECT_EQ(error, QStringLiteral("the input is no longer there"));

  // An input of its own, taken away while it records: it ends rather than being carried over
  // to another input.
  const QString module = server.Pactl(
      {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
       QStringLiteral("master=%1").arg(kMonitor), QStringLiteral("source_name=receiver")});
  ASSERT_FALSE(module.isEmpty());
  std::unique_ptr<SoundStream> stream =
      pulse::OpenInput(QStringLiteral("receiver"), delivered.Sink(), error, answered);
  ASSERT_NE(stream, nullptr) << error.toStdString();
  ASSERT_TRUE(WaitUntil([&] { return delivered.samples > 0; }));
  server.Pactl({QStringLiteral("unload-module"), module});
  ASSERT_TRUE(WaitUntil([&] { return !delivered.ended.empty(); }));
  EXPECT_EQ(delivered.ended[0],
            QStringLiteral("the input is no longer there (unplugged or taken away)"));
}

}  // namespace
}  // namespace kirav
