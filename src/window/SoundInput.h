#pragma once
// Sound inputs as the listening panel sees them: a list of inputs, and one opened at a time
// that delivers one channel of float samples until it is closed or ends by itself. The
// system's inputs come from the sound server, else from Qt Multimedia (SystemSoundInputs);
// tests put a fake in their place.
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace kirav {

struct SoundDevice {
  QString id;    // what is remembered
  QString name;  // what the operator reads
  bool isDefault = false;
};

// Where an open input delivers.
struct SoundSink {
  // Samples of one channel, full scale +-1; called on the input's own thread, never after
  // the stream is gone.
  std::function<void(const float* samples, std::size_t count)> samples;
  // The input stopped by itself (unplugged, failed); called once, on the thread that opened
  // it, and then no more samples come.
  std::function<void(const QString& reason)> ended;
};

class SoundStream {
 public:
  virtual ~SoundStream() = default;  // stops delivering before it returns
  virtual double SampleRate() const = 0;
  // The rate and format the input delivers, for the operator ("48000 Hz, 2 channels, float").
  virtual QString Format() const = 0;
};

class SoundInputs {
 public:
  virtual ~SoundInputs() = default;
  virtual std::vector<SoundDevice> Devices() = 0;
  // Opens the input and starts delivering; nothing when it cannot, `error` saying why.
  virtual std::unique_ptr<SoundStream> Open(const QString& id, SoundSink sink, QString& error) = 0;
};

// The system's sound inputs, monitors of outputs among them: the sound server's while one
// answers (asked again on every call, so a server that went away and came back is found
// again), else Qt Multimedia's.
std::unique_ptr<SoundInputs> SystemSoundInputs();

}  // namespace kirav
