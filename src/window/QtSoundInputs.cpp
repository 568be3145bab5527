// Sound inputs through Qt Multimedia, for machines without a sound server. Each open input records
// on a thread of its own, so that a busy window never keeps the samples waiting.
#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <vector>

#include "window/SoundFormat.h"
#include "window/SoundInput.h"
#include "window/SystemSoundInputs.h"

namespace kirav {
namespace {

QString ErrorText(QAudio::Error error) {
  switch (error) {
    case QAudio::OpenError:
      return QStringLiteral("the input could not be opened");
    case QAudio::IOError:
      return QStringLiteral("the input stopped delivering (unplugged or taken away)");
    case QAudio::UnderrunError:
      return QStringLiteral("the input ran dry");
    case QAudio::FatalError:
      return QStringLiteral("the input failed and is no longer there");
    default:
      return QStringLiteral("the input stopped");
  }
}

// Lives on the recording thread: the audio source and the conversion of what it delivers.
class Recorder : public QObject {
 public:
  Recorder(QAudioDevice device, QAudioFormat format, SoundSink sink)
      : device_(std::move(device)), format_(format), sink_(std::move(sink)) {}

  // On the recording thread.
  bool Start(const std::function<void(const QString&)>& ended, QString& error) {
    source_ = new QAudioSource(device_, format_, this);
    // Deliveries of a tenth of a second: the decoder hears the keying soon.
    source_->setBufferSize(format_.bytesForDuration(100000));
    io_ = source_->start();
    if (io_ == nullptr || source_->error() != QAudio::NoError) {
      error = ErrorText(source_->error());
      return false;
    }
    connect(io_, &QIODevice::readyRead, this, [this] { Take(); });
    connect(source_, &QAudioSource::stateChanged, this, [this, ended](QAudio::State state) {
      if (state == QAudio::StoppedState && source_->error() != QAudio::NoError)
        ended(ErrorText(source_->error()));
    });
    return true;
  }

  // On the recording thread: nothing is delivered after it.
  void Finish() {
    if (source_ != nullptr) {
      disconnect(source_, nullptr, this, nullptr);
      source_->stop();
      delete source_;
      source_ = nullptr;
    }
  }

  QAudioFormat Format() const { return format_; }

 private:
  void Take() {
    pending_ += io_->readAll();
    mono_.clear();
    const qsizetype used = MixToMono(pending_.constData(), pending_.size(), format_, mono_);
    pending_.remove(0, used);
    if (!mono_.empty()) sink_.samples(mono_.data(), mono_.size());
  }

  QAudioDevice device_;
  QAudioFormat format_;
  SoundSink sink_;
  QAudioSource* source_ = nullptr;
  QIODevice* io_ = nullptr;
  QByteArray pending_;
  std::vector<float> mono_;
};

class QtSoundStream : public SoundStream {
 public:
  QtSoundStream(const QAudioDevice& device, const QAudioFormat& format, SoundSink sink)
      : id_(device.id()),
        ended_(sink.ended),
        recorder_(new Recorder(device, format, std::move(sink))) {
    thread_.setObjectName(QStringLiteral("sound input"));
    recorder_->moveToThread(&thread_);
    thread_.start(QThread::TimeCriticalPriority);
  }

  ~QtSoundStream() override {
    QMetaObject::invokeMethod(
        recorder_, [this] { recorder_->Finish(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete recorder_;
  }

  bool Start(QString& error) {
    bool ok = false;
    // Reported on this thread, once: the input failed, or it is no longer listed. Nothing
    // posted reaches a stream that is gone.
    auto ended = [this](const QString& reason) {
      QMetaObject::invokeMethod(
          &here_,
          [this, reason] {
            if (!told_) {
              told_ = true;
              ended_(reason);
            }
          },
          Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(
        recorder_, [&] { ok = recorder_->Start(ended, error); }, Qt::BlockingQueuedConnection);
    // An input taken away may not fail the stream (the sound server moves it to another
    // input) nor be announced: its absence from the list is looked for too.
    auto stillThere = [this, ended] {
      for (const QAudioDevice& d : QMediaDevices::audioInputs())
        if (d.id() == id_) return;
      ended(QStringLiteral("the input is no longer there (unplugged or taken away)"));
    };
    QObject::connect(&devices_, &QMediaDevices::audioInputsChanged, &here_, stillThere);
    presence_.setInterval(500);
    QObject::connect(&presence_, &QTimer::timeout, &here_, stillThere);
    presence_.start();
    return ok;
  }

  double SampleRate() const override { return recorder_->Format().sampleRate(); }
  QString Format() const override { return DescribeFormat(recorder_->Format()); }

 private:
  QByteArray id_;
  std::function<void(const QString&)> ended_;
  bool told_ = false;
  QObject here_;
  QMediaDevices devices_;
  QTimer presence_;
  QThread thread_;
  Recorder* recorder_;
};

class QtInputs : public SoundInputs {
 public:
  std::vector<SoundDevice> Devices() override {
    std::vector<SoundDevice> devices;
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
      devices.push_back({QString::fromUtf8(d.id()), d.description(), d.isDefault()});
    return devices;
  }

  std::unique_ptr<SoundStream> Open(const QString& id, SoundSink sink, QString& error) override {
    for (const QAudioDevice& d : QMediaDevices::audioInputs()) {
      if (QString::fromUtf8(d.id()) != id) continue;
      const std::optional<QAudioFormat> format = ChooseInputFormat(
          d.preferredFormat(), d.minimumSampleRate(), d.maximumSampleRate(), error);
      if (!format) return nullptr;
      auto stream = std::make_unique<QtSoundStream>(d, *format, std::move(sink));
      if (!stream->Start(error)) return nullptr;
      return stream;
    }
    error = QStringLiteral("the input is no longer there");
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<SoundInputs> QtSoundInputs() { return std::make_unique<QtInputs>(); }

}  // namespace kirav
