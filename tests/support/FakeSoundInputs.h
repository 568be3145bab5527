#pragma once
// Sound inputs without sound hardware: the test says which inputs there are, how the one
// opened behaves, and delivers samples or ends the input itself through the state.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "window/SoundInput.h"

namespace kirav::test {

struct FakeSoundState {
  std::vector<SoundDevice> devices;
  double rate = 8000;  // what an opened input says it delivers
  QString openError;   // when set, opening fails with it
  QString openedId;    // of the input opened last
  bool open = false;
  SoundSink sink;  // of the open input

  // Delivers samples[from, to) in blocks of `chunk`, as the input's thread would.
  void Deliver(const std::vector<float>& samples, std::size_t from, std::size_t to,
               std::size_t chunk) const {
    for (std::size_t i = from; i < to && open; i += chunk)
      sink.samples(samples.data() + i, std::min(chunk, to - i));
  }
  // The input ends by itself, as when it is unplugged (the sink may go while it is told).
  void End(const QString& reason) const {
    const auto ended = sink.ended;
    if (ended) ended(reason);
  }
};

class FakeSoundInputs : public SoundInputs {
 public:
  explicit FakeSoundInputs(std::shared_ptr<FakeSoundState> state) : state_(std::move(state)) {}

  std::vector<SoundDevice> Devices() override { return state_->devices; }

  std::unique_ptr<SoundStream> Open(const QString& id, SoundSink sink, QString& error) override {
    if (!state_->openError.isEmpty()) {
      error = state_->openError;
      return nullptr;
    }
    state_->openedId = id;
    state_->open = true;
    state_->sink = std::move(sink);
    return std::make_unique<Stream>(state_);
  }

 private:
  class Stream : public SoundStream {
   public:
    explicit Stream(std::shared_ptr<FakeSoundState> state) : state_(std::move(state)) {}
    ~Stream() override {
      state_->open = false;
      state_->sink = {};
    }
    double SampleRate() const override { return state_->rate; }
    QString Format() const override { return QStringLiteral("%1 Hz, fake").arg(state_->rate); }

   private:
    std::shared_ptr<FakeSoundState> state_;
  };

  std::shared_ptr<FakeSoundState> state_;
};

}  // namespace kirav::test
