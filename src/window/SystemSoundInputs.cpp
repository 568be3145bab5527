// The system's sound inputs: asked of the sound server on every call while one answers, so
// that listening goes on once a server that went away is back; else Qt Multimedia's.
#include "window/SystemSoundInputs.h"

namespace kirav {
namespace {

class SystemInputs : public SoundInputs {
 public:
  std::vector<SoundDevice> Devices() override {
    if (std::optional<std::vector<SoundDevice>> devices = pulse::ListInputs()) return *devices;
    return Qt().Devices();
  }

  std::unique_ptr<SoundStream> Open(const QString& id, SoundSink sink, QString& error) override {
    bool answered = false;
    std::unique_ptr<SoundStream> stream = pulse::OpenInput(id, sink, error, answered);
    if (answered) return stream;
    error.clear();
    return Qt().Open(id, std::move(sink), error);
  }

 private:
  // Made when first needed: Qt Multimedia keeps a connection of its own to a sound server.
  SoundInputs& Qt() {
    if (!qt_) qt_ = QtSoundInputs();
    return *qt_;
  }

  std::unique_ptr<SoundInputs> qt_;
};

}  // namespace

std::unique_ptr<SoundInputs> SystemSoundInputs() { return std::make_unique<SystemInputs>(); }

}  // namespace kirav
