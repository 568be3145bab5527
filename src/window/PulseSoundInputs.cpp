// The sound server's inputs through its own client library. Every listing and every input
// opened makes a connection of its own, so a server that went away and came back is simply
// found again; an input records on the library's own thread, one channel of float samples.
#include <pulse/pulseaudio.h>

#include <QMetaObject>
#include <QObject>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "decoding/audio/AudioInput.h"
#include "window/SystemSoundInputs.h"

namespace kirav::pulse {
namespace {

// A server that is there answers within milliseconds; one that does not answer in this time
// (stopped, or hung) is taken as not there, and the window waits no longer than this.
constexpr pa_usec_t kAnswerUsec = 2 * PA_USEC_PER_SEC;
// Deliveries of about 50 ms: the panel collects twenty times a second, so the level and the
// spectrum follow the audio with no visible lag.
constexpr pa_usec_t kFragmentUsec = 50 * PA_USEC_PER_MSEC;
// What the server shows as the client and its stream (pavucontrol, pactl).
constexpr char kClientName[] = "kirav";
constexpr char kStreamName[] = "Listening to the beacon";

QString ServerError(pa_context* context) {
  return QString::fromUtf8(pa_strerror(pa_context_errno(context)));
}

// A connection with a main loop run on the calling thread, for the short exchanges of a
// listing; every wait ends by the deadline.
class Connection {
 public:
  Connection()
      : loop_(pa_mainloop_new()),
        context_(pa_context_new(pa_mainloop_get_api(loop_), kClientName)),
        deadline_(pa_rtclock_now() + kAnswerUsec) {}
  ~Connection() {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_mainloop_free(loop_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  pa_context* Context() const { return context_; }

  bool Connect() {
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return false;
    return RunUntil([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; });
  }

  // Runs the loop until `done`; false when the connection fails or the deadline passes.
  bool RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      const pa_usec_t now = pa_rtclock_now();
      if (now >= deadline_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) return false;
      const auto wait = static_cast<int>(deadline_ - now);
      if (pa_mainloop_prepare(loop_, wait) < 0 || pa_mainloop_poll(loop_) < 0 ||
          pa_mainloop_dispatch(loop_) < 0) {
        return false;
      }
    }
    return true;
  }

  // Runs until the operation is done; false when it could not be made or did not finish.
  bool Finish(pa_operation* operation) {
    if (operation == nullptr) return false;
    const bool done =
        RunUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    if (!done) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
  }

 private:
  pa_mainloop* loop_;
  pa_context* context_;
  pa_usec_t deadline_;
};

struct Listing {
  std::vector<SoundDevice> devices;
  std::string defaultSource;
  bool complete = false;
};

// Records from one source on the threaded main loop of its own connection. Callbacks run on
// the loop's thread with its lock held; the opening thread takes the lock to set up and to
// stop.
class PulseStream : public SoundStream {
 public:
  explicit PulseStream(const SoundSink& sink)
      : sink_(sink),
        loop_(pa_threaded_mainloop_new()),
        context_(pa_context_new(pa_threaded_mainloop_get_api(loop_), kClientName)) {
    pa_context_set_state_callback(context_, &PulseStream::ContextChanged, this);
  }

  ~PulseStream() override {
    // Nothing is delivered or told once the lock is let go: the callbacks are gone, and the
    // loop's thread ends before the stream's parts do.
    pa_threaded_mainloop_lock(loop_);
    running_ = false;
    if (stream_ != nullptr) {
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
    }
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    if (stream_ != nullptr) pa_stream_unref(stream_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
  }

  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  bool Start(const QString& id, QString& error, bool& answered) {
    answered = false;
    pa_threaded_mainloop_lock(loop_);
    const bool ok = pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0 &&
                    pa_threaded_mainloop_start(loop_) >= 0 && Open(id, error, answered);
    if (ok) running_ = true;
    pa_threaded_mainloop_unlock(loop_);
    return ok;
  }

  double SampleRate() const override { return rate_; }
  QString Format() const override { return QStringLiteral("%1 Hz, 1 channel, float").arg(rate_); }

 private:
  // With the lock held.
  bool Open(const QString& id, QString& error, bool& answered) {
    pa_time_event* timeout = pa_context_rttime_new(
        context_, pa_rtclock_now() + kAnswerUsec,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
          auto* me = static_cast<PulseStream*>(self);
          me->timedOut_ = true;
          pa_threaded_mainloop_signal(me->loop_, 0);
        },
        this);
    const bool ok = timeout != nullptr && Connect(id, error, answered);
    if (timeout != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(timeout);
    return ok;
  }

  bool Connect(const QString& id, QString& error, bool& answered) {
    const auto waitFor = [this](const std::function<bool()>& done) {
      while (!done()) {
        if (timedOut_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) return false;
        pa_threaded_mainloop_wait(loop_);
      }
      return true;
    };
    if (!waitFor([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; }))
      return false;
    answered = true;

    // The source's own rate, so the server need not resample, unless the decoder cannot take
    // it; the server mixes its channels to one.
    const QByteArray name = id.toUtf8();
    pa_operation* lookup = pa_context_get_source_info_by_name(
        context_, name.constData(),
        [](pa_context*, const pa_source_info* info, int eol, void* self) {
          auto* me = static_cast<PulseStream*>(self);
          if (eol == 0 && info != nullptr) me->rate_ = info->sample_spec.rate;
          if (eol != 0) me->looked_ = true;
          pa_threaded_mainloop_signal(me->loop_, 0);
        },
        this);
    const bool found = lookup != nullptr && waitFor([this] { return looked_; }) && rate_ > 0;
    if (lookup != nullptr) pa_operation_unref(lookup);
    if (!found) {
      error = timedOut_ ? QStringLiteral("the sound server did not answer in time")
                        : QStringLiteral("the input is no longer there");
      return false;
    }
    if (!(rate_ >= audio::kLowestSampleRate && rate_ <= audio::kHighestSampleRate))
      rate_ = kFallbackRate;

    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, rate_, 1};
    pa_channel_map map;
    pa_channel_map_init_mono(&map);
    stream_ = pa_stream_new(context_, kStreamName, &sampleFormat, &map);
    if (stream_ == nullptr) {
      error = ServerError(context_);
      return false;
    }
    pa_stream_set_state_callback(stream_, &PulseStream::StreamChanged, this);
    pa_stream_set_read_callback(stream_, &PulseStream::Readable, this);
    pa_buffer_attr buffer;
    std::memset(&buffer, 0xff, sizeof buffer);  // the server's choice for all but the fragment
    buffer.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentUsec, &sampleFormat));
    // DONT_MOVE: an input taken away ends the stream rather than having the server carry it
    // over to another input the operator did not choose.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, name.constData(), &buffer, flags) < 0 || !waitFor([this] {
          const pa_stream_state_t state = pa_stream_get_state(stream_);
          return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        }) ||
        pa_stream_get_state(stream_) != PA_STREAM_READY) {
      error = timedOut_
                  ? QStringLiteral("the sound server did not answer in time")
                  : QStringLiteral("the sound server refused it (%1)").arg(ServerError(context_));
      return false;
    }
    return true;
  }

  static void ContextChanged(pa_context* context, void* self) {
    auto* me = static_cast<PulseStream*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
      me->Ended(pa_context_errno(context) == PA_ERR_CONNECTIONTERMINATED
                    ? QStringLiteral("the sound server went away (Start works again once it is "
                                     "back)")
                    : QStringLiteral("the connection to the sound server failed (%1)")
                          .arg(ServerError(context)));
    }
    pa_threaded_mainloop_signal(me->loop_, 0);
  }

  static void StreamChanged(pa_stream* stream, void* self) {
    auto* me = static_cast<PulseStream*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
      const int code = pa_context_errno(me->context_);
      if (code == PA_ERR_CONNECTIONTERMINATED) {
        ContextChanged(me->context_, self);
      } else {
        me->Ended(code == PA_ERR_KILLED || code == PA_ERR_NOENTITY
                      ? QStringLiteral("the input is no longer there (unplugged or taken away)")
                      : QStringLiteral("the input failed (%1)").arg(ServerError(me->context_)));
      }
    }
    pa_threaded_mainloop_signal(me->loop_, 0);
  }

  static void Readable(pa_stream* stream, std::size_t, void* self) {
    auto* me = static_cast<PulseStream*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
      if (pa_stream_peek(stream, &data, &bytes) < 0) {
        me->Ended(QStringLiteral("the input failed (%1)").arg(ServerError(me->context_)));
        return;
      }
      if (bytes == 0) return;
      // A hole (data lost in the server) has no data; it is passed over.
      if (data != nullptr && me->running_) {
        me->samples_.resize(bytes / sizeof(float));
        std::memcpy(me->samples_.data(), data, me->samples_.size() * sizeof(float));
        if (!me->samples_.empty()) me->sink_.samples(me->samples_.data(), me->samples_.size());
      }
      pa_stream_drop(stream);
    }
  }

  // On the loop's thread: tells the opening thread, once, and only while listening (a failure
  // while opening is Start's to report).
  void Ended(const QString& reason) {
    if (!running_ || told_) return;
    told_ = true;
    QMetaObject::invokeMethod(
        &here_, [ended = sink_.ended, reason] { ended(reason); }, Qt::QueuedConnection);
  }

  // When the source's rate is beyond what the decoder takes, the server resamples to the
  // rate most sound hardware runs at.
  static constexpr std::uint32_t kFallbackRate = 48000;

  SoundSink sink_;
  // Lives on the opening thread: what is posted to it is dropped when the stream goes.
  QObject here_;
  pa_threaded_mainloop* loop_;
  pa_context* context_;
  pa_stream* stream_ = nullptr;
  std::uint32_t rate_ = 0;
  bool looked_ = false;
  bool timedOut_ = false;
  bool running_ = false;
  bool told_ = false;
  std::vector<float> samples_;
};

}  // namespace

std::optional<std::vector<SoundDevice>> ListInputs() {
  Connection connection;
  if (!connection.Connect()) return std::nullopt;
  pa_context* context = connection.Context();
  Listing listing;
  const bool server = connection.Finish(pa_context_get_server_info(
      context,
      [](pa_context*, const pa_server_info* info, void* out) {
        if (info != nullptr && info->default_source_name != nullptr)
          static_cast<Listing*>(out)->defaultSource = info->default_source_name;
      },
      &listing));
  const bool sources = connection.Finish(pa_context_get_source_info_list(
      context,
      [](pa_context*, const pa_source_info* info, int eol, void* out) {
        auto* l = static_cast<Listing*>(out);
        if (eol > 0) l->complete = true;
        if (eol != 0 || info == nullptr) return;
        const QString name = QString::fromUtf8(info->name);
        const QString description =
            info->description != nullptr ? QString::fromUtf8(info->description) : name;
        l->devices.push_back({name, description, false});
      },
      &listing));
  if (!server || !sources || !listing.complete) return std::nullopt;
  for (SoundDevice& d : listing.devices)
    d.isDefault = d.id == QString::fromStdString(listing.defaultSource);
  return listing.devices;
}

std::unique_ptr<SoundStream> OpenInput(const QString& id, const SoundSink& sink, QString& error,
                                       bool& answered) {
  auto stream = std::make_unique<PulseStream>(sink);
  if (!stream->Start(id, error, answered)) return nullptr;
  return stream;
}

}  // namespace kirav::pulse
