#pragma once
// One narrow channel out of a passband: the signal mixed down by its tracked frequency (so
// that it stands still at 0 Hz), filtered to the width of CW keying, at about 1000 samples a
// second. Outside that width the channel holds noise of the passband's own level instead of
// the neighbouring signals: a decoder reading the channel sees one steady tone in white noise,
// as in a clean recording.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace kirav::audio {

class ChannelMixer {
 public:
  // `sampleRate` of the passband; `realInput` when the passband is audio (its tone shows at
  // half its amplitude in a complex view and is given back whole). `channel` numbers it
  // among its decoder's channels: each reads the noise it puts in from a place of its own (so
  // that channels side by side get unrelated noise, and a recording is read alike each time).
  ChannelMixer(double sampleRate, bool realInput, int channel);

  double Rate() const { return rate_; }  // of the channel, Hz
  // Seconds by which the channel's output lags the input (the filters' delay).
  double Delay() const;

  // Mixes `count` samples down by a frequency going from `fromHz` to `toHz` over them; the
  // noise put outside the channel has power `noisePerSample` per passband sample. Each output
  // sample goes to `out` (the channel before the noise is put in goes to `clean`).
  void Mix(const std::complex<float>* samples, std::size_t count, double fromHz, double toHz,
           double noisePerSample, std::vector<std::complex<float>>& out,
           std::vector<std::complex<float>>& clean);
  // Turns the signal mixed from here on by -`radians` (PlacedStep::turn).
  void Turn(double radians) { phase_ += radians; }
  // The power per channel sample that white noise of `noisePerSample` per passband sample
  // leaves in the channel before the noise is put in (what `clean` holds of it).
  double NoiseInChannel(double noisePerSample) const;

  // The channel's half width: keying of 40 WPM keeps most of its power within it, and a
  // steady carrier 50 Hz away is outside the filter's stop band.
  static constexpr double kPassHz = 35;
  static constexpr double kStopHz = 50;

 private:
  double inputRate_;
  int decimation_;
  double rate_;
  double gain_;
  double firPower_;  // the sum of the channel filter's squared weights
  double phase_ = 0;
  std::vector<float> fir_;                  // the channel filter
  std::vector<float> firTwice_;             // each of its weights twice, for a complex sample
  std::vector<float> cic_;                  // the first stage's weights
  std::vector<std::complex<float>> mixed_;  // the first stage's input, a ring (doubled)
  std::size_t mixedHead_ = 0;
  int sinceOutput_ = 0;
  std::vector<std::complex<float>> firInput_;  // the second stage's input, a ring (doubled)
  std::size_t firHead_ = 0;
  std::size_t noiseAt_;
};

// Where a tone that stepped from `oldHz` to `newHz` (a receiver retuned) did so within
// `count` samples of a passband at `sampleRate`: the sample that best parts the old tone
// before it from the new one after it. The tracker places a step only within a few tenths of
// a second (its spectra's window and hops, and a key-up gap or a pause in which the signal was
// silent); a channel mixed at the old tone past the step, or at the new one before it, loses
// the elements keyed there. Within silence any sample parts them alike.
// And by how much a channel mixed at the old tone up to that sample and at the new one from it
// (its mixer's phase running on) must be turned from there for the tone's phase to run on
// too (a retuned receiver's oscillator, or a step placed a little off, jumps it).
struct PlacedStep {
  std::size_t at = 0;
  double turn = 0;  // radians, added to the mixer's phase (Turn)
};
PlacedStep PlaceStep(const std::complex<float>* samples, std::size_t count, double sampleRate,
                     double oldHz, double newHz);

// Whether a channel's signal is keyed or steady: from the power of its 10 ms blocks over the
// last seconds. Keying spends a good part of its time up and a good part down (a frame is a
// third silence or more); a carrier stays up: its quietest blocks are close to its loudest.
// Noise alone passes for keying (its blocks rise and fall): it is told by its loudest blocks,
// no louder than the noise the passband's floor puts in the channel.
class KeyingClassifier {
 public:
  explicit KeyingClassifier(double channelRate);
  // `noise`: the power per sample that the noise alone leaves in `clean` (NoiseInChannel).
  void Add(const std::vector<std::complex<float>>& clean, double noise);
  bool Known() const;   // heard long enough to tell
  bool Steady() const;  // a carrier, not keyed
  // Nothing over the noise: even the loudest tenth of the blocks is no louder than noise's
  // own (a candidate confirmed from peaks of noise, a neighbour's keying clicks, a signal
  // gone). Told from what is heard so far until the window is full.
  bool Quiet() const;

 private:
  int blockSamples_;
  int fill_ = 0;
  double sum_ = 0, noiseSum_ = 0;
  std::vector<float> blocks_;  // a ring of the last block powers
  std::vector<float> noise_;   // the noise's power in each of them
  double LoudOverNoise() const;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// The channel as audio for the decoder: a tone at `ToneHz()` at eight times the channel's
// rate (the decoder's tick is then one channel sample), the channel's samples interpolated.
class ChannelAudio {
 public:
  explicit ChannelAudio(double channelRate) : channelRate_(channelRate) {}
  double SampleRate() const { return 8 * channelRate_; }
  double ToneHz() const { return 2 * channelRate_; }
  void Convert(const std::complex<float>* channel, std::size_t count, std::vector<float>& audio);

 private:
  double channelRate_;
  std::complex<float> last_{};
  std::uint32_t at_ = 0;
};

}  // namespace kirav::audio
