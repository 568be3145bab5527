#pragma once
// The beacon straight from audio: samples in, beacon text out.
//
// The decoder finds the beacon's tone (300 to 3000 Hz) and speed (10 to 40 WPM) by itself,
// locks its timing on the header that opens every frame, and decides each frame's characters
// all together: a soft value per element slot, only the characters allowed at each place of
// the frame, and the frame's known length for its mode. Keying between frames (call signs,
// operators' chatter) comes out on lines of its own. Memory stays flat in the length of the
// recording: only the last few minutes of the signal are kept.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kirav::audio {

struct DecoderOptions {
  std::optional<double> toneHz;  // the beacon's tone when the operator knows it
  std::optional<double> wpm;     // the keying speed in words per minute when known
  // Listening to a sound input: each frame is decided as soon as it may have been heard
  // whole (not once the longest frame could be), and the tone search runs ahead of the
  // mixer only until it has found a tone.
  bool live = false;
};

// One line of decoded text. A frame line has the header, the mode and the fields, with a
// blank wherever the satellite keyed a word space. `doubt` is empty when every character is
// sure; otherwise it is as long as `text`, blanks and '?', with a '?' under each unsure
// character.
struct DecodedLine {
  std::string text;
  std::string doubt;
  bool frame = false;
  double seconds = 0;  // where the line starts in the recording
};

class BeaconAudioDecoder {
 public:
  using LineSink = std::function<void(const DecodedLine&)>;

  // `sampleRate` in Hz (8000 to 192000). Each line goes to `sink` as soon as it is decided.
  BeaconAudioDecoder(double sampleRate, DecoderOptions options, LineSink sink);
  ~BeaconAudioDecoder();
  BeaconAudioDecoder(const BeaconAudioDecoder&) = delete;
  BeaconAudioDecoder& operator=(const BeaconAudioDecoder&) = delete;

  // One channel of samples, full scale +-1.
  void Push(const float* samples, std::size_t count);
  // The end of the recording: decides what is left.
  void Finish();
  // Listens at this tone from the samples after those pushed so far (an operator who sees the
  // beacon before the decoder does). The tone search leaves it there while frames come from
  // it, and takes over again once none came for a while.
  void TryTone(double hz);
  // The signal's tone stepped by `byHz` between the samples pushed so far and the next (a
  // receiver retuned, the samples mixed to follow it): a character keyed across the step is
  // marked unless it was decided by far more than the usual doubt asks.
  void ToneStepped(double byHz);

  // The tone the decoder listens to, 0 before it found one.
  double ToneHz() const;
  // The keying speed it reads now in words per minute (the frame's while it decides one),
  // 0 before it has one.
  double Wpm() const;
  // The keyed tone over the noise in a 500 Hz bandwidth, in dB, once it has measured both.
  std::optional<double> SnrDb() const;
  // How many headers its search has found in what it was given (each one opens a frame).
  int HeadersFound() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The lines as text: each line, and below it its doubt line when it has one; LF line ends.
std::string LinesText(const std::vector<DecodedLine>& lines);
std::string LineText(const DecodedLine& line);

}  // namespace kirav::audio
