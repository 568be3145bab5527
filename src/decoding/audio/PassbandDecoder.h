#pragma once
// The beacon from a whole passband: every narrow signal in it is found and followed in
// frequency, each keyed one is mixed down so that its tone stands still and read by a beacon
// decoder of its own; steady carriers are never read. The lines come out in time order: each
// frame once, from whichever signal carries it, and the keying between frames (chatter) only
// from a signal that carries frames: nothing from a carrier or another station.
//
// Audio (300 to 3000 Hz) or an IQ recording (I and Q, the beacon anywhere in the band, its
// Doppler followed). Memory stays flat in the length of the recording.
#include <complex>
#include <cstddef>
#include <memory>
#include <optional>

#include "decoding/audio/BeaconAudioDecoder.h"

namespace kirav::audio {

struct PassbandOptions {
  bool iq = false;            // samples come as I and Q (PushIq), not audio (Push)
  std::optional<double> wpm;  // the keying speed when known
};

class PassbandDecoder {
 public:
  using LineSink = BeaconAudioDecoder::LineSink;

  // `sampleRate` in Hz (8000 and up). Each line goes to `sink` once it is decided and no
  // other signal can still come before it.
  PassbandDecoder(double sampleRate, PassbandOptions options, LineSink sink);
  ~PassbandDecoder();
  PassbandDecoder(const PassbandDecoder&) = delete;
  PassbandDecoder& operator=(const PassbandDecoder&) = delete;

  // Audio samples, full scale +-1.
  void Push(const float* samples, std::size_t count);
  // I and Q samples.
  void PushIq(const std::complex<float>* samples, std::size_t count);
  void Finish();

  // The signal that carried the last frame: its frequency now (Hz: the tone of audio, the
  // offset from the centre of IQ), speed and signal-to-noise ratio; 0 or none before a frame.
  double ToneHz() const;
  double Wpm() const;
  std::optional<double> SnrDb() const;
  // Signals followed now, and how many of them are read as keying.
  std::size_t Signals() const;
  std::size_t KeyedSignals() const;
  // Signals read by a beacon decoder now.
  std::size_t ReadSignals() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kirav::audio
