#pragma once
// Listening to a sound input as it plays: samples go in from the input's thread, a thread of
// the listener's own decodes them, and the decided lines and what the listener reads now
// (level, a spectrum row, the tone, the speed, the signal-to-noise ratio) come out to whoever
// asks, without waiting for the decoder.
//
//   LiveListener listener(48000);
//   listener.Feed(samples, count);            // from the sound input's thread
//   for (const DecodedLine& line : listener.TakeLines()) ...   // now and then
//   listener.Stop();                          // decides what is left; lines stay to be taken
//
// A bounded buffer stands between Feed and the decoder: Feed never waits, and should the
// decoder ever fall that far behind, what does not fit is dropped and counted (Reading).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "decoding/audio/BeaconAudioDecoder.h"
#include "decoding/audio/HeardSignals.h"
#include "decoding/audio/SampleRing.h"

namespace kirav::audio {

// One row of the spectrum: power in dB full scale per column, from 0 Hz up to
// LiveListener::kSpectrumTopHz in kSpectrumColumns equal steps.
using SpectrumRow = std::vector<float>;

struct LiveReading {
  double levelDb = -120;        // RMS of the latest 50 ms, dB full scale
  double toneHz = 0;            // the tone the decoder locked on, 0 before it found one
  double wpm = 0;               // 0 before the speed is known
  std::optional<double> snrDb;  // in 500 Hz, once measured
  std::uint64_t arrived = 0;    // samples fed, dropped ones included
  std::uint64_t heard = 0;      // samples decoded
  std::uint64_t dropped = 0;    // samples lost to a full buffer
  double sampleRate = 0;
  std::vector<HeardSignal> heardSignals;  // the narrow signals heard now, lowest first
  double frameToneHz = 0;                 // the tone the last frame came from, 0 before one
};

class LiveListener {
 public:
  static constexpr double kSpectrumTopHz = 3200;
  static constexpr std::size_t kSpectrumColumns = 160;
  static constexpr double kSpectrumRowSeconds = 0.05;

  // `sampleRate` 8000 to 192000 Hz; the buffer holds `bufferSeconds` of samples.
  explicit LiveListener(double sampleRate, double bufferSeconds = 10,
                        DecoderOptions options = LiveOptions());
  ~LiveListener();
  LiveListener(const LiveListener&) = delete;
  LiveListener& operator=(const LiveListener&) = delete;

  static DecoderOptions LiveOptions() {
    DecoderOptions options;
    options.live = true;
    return options;
  }

  // One channel, full scale +-1; from one thread at a time. Returns how many were taken (the
  // rest was dropped); nothing is taken once Stop was called.
  std::size_t Feed(const float* samples, std::size_t count);
  // Decodes what is in the buffer, decides what is left and ends the decoding thread.
  void Stop();
  // Has the decoder listen at this tone from the samples it takes next (BeaconAudioDecoder::
  // TryTone); from any thread.
  void TryTone(double hz);

  // The lines decided since the last call.
  std::vector<DecodedLine> TakeLines();
  // The spectrum rows made since the last call, oldest first (at most a few seconds' worth).
  std::vector<SpectrumRow> TakeSpectrumRows();
  LiveReading Reading() const;

 private:
  class Spectrum;
  void Run();
  void Publish();

  double rate_;
  SampleRing ring_;
  BeaconAudioDecoder decoder_;
  std::unique_ptr<Spectrum> spectrum_;
  HeardSignals signals_;  // decoding thread only
  std::atomic<bool> stopping_{false};
  std::uint64_t heard_ = 0;  // decoding thread only
  mutable std::mutex mutex_;
  std::vector<DecodedLine> lines_;
  std::vector<SpectrumRow> rows_;
  LiveReading reading_;
  std::optional<double> triedHz_;  // a tone to try, not yet handed to the decoder
  std::thread thread_;             // last: starts when everything else is ready
};

}  // namespace kirav::audio
