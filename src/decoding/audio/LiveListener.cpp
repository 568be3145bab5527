/*
 * Listens to live audio on a thread of its own: Feed writes samples into a ring buffer, and Run
 * reads them in blocks and hands each block to the decoder, the signal finder and a spectrum that
 * makes display rows. Results are shared under one mutex: decoded lines and spectrum rows pile up
 * until TakeLines and TakeSpectrumRows take them, and Publish refreshes the reading that Reading
 * copies out. A tone asked for with TryTone reaches the decoder on the listening thread before its
 * next block. Stop raises the flag; the thread then drains the buffer, finishes the decoder and
 * ends.
 */
#include "decoding/audio/LiveListener.h"

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <utility>

#include "decoding/audio/FftwPlans.h"

namespace kirav::audio {
namespace {

constexpr std::size_t kReadBlock = 4096;
constexpr std::size_t kMaxRowsKept = 200;  // ten seconds of rows nobody took
constexpr auto kIdleWait = std::chrono::milliseconds(10);

}  // namespace

// Rows of a Hann-windowed spectrum of the newest samples, one per row interval, and the level
// of the samples of that interval.
class LiveListener::Spectrum {
 public:
  explicit Spectrum(double rate) : rate_(rate) {
    // Doubles from 256 until a bin is 12 Hz or narrower: at 48000 Hz, 2048 gives 23.4 Hz bins, so
    // the size ends at 4096 (11.7 Hz).
    size_ = 256;
    while (rate / static_cast<double>(size_) > 12) size_ *= 2;  // bins of 12 Hz or finer
    // At least one sample per row, so that the fill count in Push can reach it.
    hop_ = std::max<std::size_t>(1, static_cast<std::size_t>(rate * kSpectrumRowSeconds));
    history_.assign(size_, 0.0f);
    window_.resize(size_);
    for (std::size_t i = 0; i < size_; ++i)
      window_[i] =
          static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                  static_cast<double>(size_)));
    // FFTW's planning and freeing are guarded by the shared planner mutex; only fftwf_execute runs
    // without it.
    std::lock_guard lock(FftwPlannerMutex());
    in_ = fftwf_alloc_real(size_);
    out_ = fftwf_alloc_complex(size_ / 2 + 1);
    plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(size_), in_, out_, FFTW_ESTIMATE);
  }
  ~Spectrum() {
    std::lock_guard lock(FftwPlannerMutex());
    fftwf_destroy_plan(plan_);
    fftwf_free(in_);
    fftwf_free(out_);
  }
  Spectrum(const Spectrum&) = delete;
  Spectrum& operator=(const Spectrum&) = delete;

  // Takes samples; `row` hears each finished row with the level of its interval.
  template <typename OnRow>
  void Push(const float* samples, std::size_t count, OnRow row) {
    for (std::size_t i = 0; i < count; ++i) {
      // A non-finite sample enters as silence, so that it reaches neither the spectrum nor the
      // level.
      const float x = std::isfinite(samples[i]) ? samples[i] : 0.0f;
      history_[head_] = x;
      head_ = (head_ + 1) % size_;
      energy_ += static_cast<double>(x) * x;
      if (++fill_ < hop_) continue;
      // The level is the interval's mean square in dB, floored at -120 dB.
      row(MakeRow(), 10 * std::log10(std::max(energy_ / static_cast<double>(hop_), 1e-12)));
      fill_ = 0;
      energy_ = 0;
    }
  }

 private:
  SpectrumRow MakeRow() {
    // head_ points at the oldest sample, so this unrolls the history oldest first, in step with
    // the window.
    for (std::size_t i = 0; i < size_; ++i) in_[i] = history_[(head_ + i) % size_] * window_[i];
    fftwf_execute(plan_);
    // A full-scale sine gives a bin of size / 4 under the Hann window: that is 0 dB.
    const double scale = 4.0 / static_cast<double>(size_);
    const double binHz = rate_ / static_cast<double>(size_);
    // Columns no bin reaches stay at -120 dB; where several bins fall in one column, the loudest
    // is kept.
    SpectrumRow row(kSpectrumColumns, -120.0f);
    for (std::size_t k = 0; k <= size_ / 2; ++k) {
      const double hz = static_cast<double>(k) * binHz;
      if (hz >= kSpectrumTopHz) break;
      const auto column = static_cast<std::size_t>(hz / kSpectrumTopHz * kSpectrumColumns);
      const double magnitude = std::hypot(out_[k][0], out_[k][1]) * scale;
      const auto db = static_cast<float>(20 * std::log10(std::max(magnitude, 1e-6)));
      row[column] = std::max(row[column], db);
    }
    return row;
  }

  double rate_;
  std::size_t size_ = 0, hop_ = 0, head_ = 0, fill_ = 0;
  double energy_ = 0;
  std::vector<float> history_, window_;
  float* in_ = nullptr;
  fftwf_complex* out_ = nullptr;
  fftwf_plan plan_ = nullptr;
};

LiveListener::LiveListener(double sampleRate, double bufferSeconds, DecoderOptions options)
    : rate_(sampleRate),
      ring_(static_cast<std::size_t>(std::max(1.0, bufferSeconds * sampleRate))),
      decoder_(sampleRate, options,
               [this](const DecodedLine& line) {
                 // On the decoding thread, inside the decoder's Push or Finish.
                 const double tone = line.frame ? decoder_.ToneHz() : 0;
                 std::lock_guard lock(mutex_);
                 lines_.push_back(line);
                 if (line.frame) reading_.frameToneHz = tone;
               }),
      spectrum_(std::make_unique<Spectrum>(sampleRate)),
      signals_(sampleRate) {
  reading_.sampleRate = sampleRate;
  // Started last, once every member Run uses is built.
  thread_ = std::thread([this] { Run(); });
}

LiveListener::~LiveListener() { Stop(); }

std::size_t LiveListener::Feed(const float* samples, std::size_t count) {
  // After Stop, no sample is taken and 0 is returned as the count written.
  if (stopping_.load(std::memory_order_acquire)) return 0;
  return ring_.Write(samples, count);
}

void LiveListener::Stop() {
  stopping_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
}

void LiveListener::TryTone(double hz) {
  std::lock_guard lock(mutex_);
  triedHz_ = hz;
}

void LiveListener::Run() {
  std::vector<float> block(kReadBlock);
  for (;;) {
    // Once stopping, what is still in the buffer is decoded before the end is decided.
    const bool last = stopping_.load(std::memory_order_acquire);
    const std::size_t got = ring_.Read(block.data(), block.size());
    if (got > 0) {
      std::optional<double> tried;
      {
        std::lock_guard lock(mutex_);
        // Taken and cleared at once: each request is passed on once, and only the latest before a
        // block counts.
        tried = std::exchange(triedHz_, std::nullopt);
      }
      if (tried) decoder_.TryTone(*tried);
      decoder_.Push(block.data(), got);
      signals_.Push(block.data(), got);
      heard_ += got;
      spectrum_->Push(block.data(), got, [this](SpectrumRow row, double levelDb) {
        std::lock_guard lock(mutex_);
        reading_.levelDb = levelDb;
        // Once this many rows wait untaken, the oldest goes.
        if (rows_.size() >= kMaxRowsKept) rows_.erase(rows_.begin());
        rows_.push_back(std::move(row));
      });
      Publish();
      continue;
    }
    if (last) break;
    std::this_thread::sleep_for(kIdleWait);
  }
  decoder_.Finish();
  Publish();
}

void LiveListener::Publish() {
  // The decoder is read outside the lock, since only this thread drives it; the lock covers only
  // the copy into the shared reading.
  const double tone = decoder_.ToneHz(), wpm = decoder_.Wpm();
  const std::optional<double> snr = decoder_.SnrDb();
  std::vector<HeardSignal> heard = signals_.Signals();
  std::lock_guard lock(mutex_);
  reading_.heardSignals = std::move(heard);
  reading_.toneHz = tone;
  reading_.wpm = wpm;
  reading_.snrDb = snr;
  reading_.heard = heard_;
}

std::vector<DecodedLine> LiveListener::TakeLines() {
  std::lock_guard lock(mutex_);
  // Hands over all lines kept since the last call, leaving none behind.
  return std::exchange(lines_, {});
}

std::vector<SpectrumRow> LiveListener::TakeSpectrumRows() {
  std::lock_guard lock(mutex_);
  return std::exchange(rows_, {});
}

LiveReading LiveListener::Reading() const {
  LiveReading reading;
  {
    std::lock_guard lock(mutex_);
    reading = reading_;
  }
  reading.dropped = ring_.Dropped();
  // Counts every sample offered, whether the ring kept it or dropped it.
  reading.arrived = ring_.Written() + reading.dropped;
  return reading;
}

}  // namespace kirav::audio
