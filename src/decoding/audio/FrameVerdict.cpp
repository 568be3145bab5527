#include "decoding/audio/FrameVerdict.h"

#include <algorithm>
#include <cmath>

namespace kirav::audio {

namespace {

// Keyed through the stretch it reaches this share of the keyed amplitude; a sliver of an
// element a quarter of a unit into a half-unit stretch reaches half of it (the decider places
// elements to a quarter unit, and keyers' weight and jitter move their edges by about as
// much).
constexpr double kKeyedShare = 0.6;
// How sure a stretch's verdict must be, in nats: a frame holds some hundreds of stretches
// looked at, and at e^-15 (3 in 10 million) each, noise misleads the verdict on fewer than
// one frame in ten thousand.
constexpr double kNoiseNats = 15;
// How sure a look after the frame's end must be, in nats: at e^-8 (3 in 10 thousand) for
// each of the three looks, noise alone puts a frame's places in doubt about once in a
// thousand frames. Half a unit of a dot at 0 dB in 500 Hz sums to some 8 to 10 nats (the
// tuning corpus's 15 WPM passes), under the 15 a stretch among hundreds asks.
constexpr double kFrameGoesOnNats = 8;
// Close on both counts: a character's margin within half the bar that marks a character alone
// (10 nats, BeaconAudioDecoder) above it, its place's within 2 nats above its own bar (0). On
// the tuning corpus the 5 read as an F at -3 dB stood at 10.9 and 0.2; bars of 20 and 10 took
// 7 frames in a hundred from exact at 0 and -3 dB.
constexpr double kCloseCharacterNats = 15;
constexpr double kClosePlaceNats = 2;
// Characters with keying in their gaps (each a chance in some thousands where the keying fits
// the frame, from noise alone): this many in one frame say its timing is not the keyer's.
constexpr std::size_t kMisfitsOfAnotherTiming = 3;
// A header with more than this share of its units where the keying is too weak to read was
// not heard: on the tuning corpus the beacon's frames given had at most a fifth of their
// header's units there (spin and Rayleigh fading included), the frame read after a match in
// another satellite's beacon far under ours 0.84, and most of those left out there for other
// reasons more.
constexpr double kUnheardHeaderShare = 0.5;
// Nearly every character marked: a frame read from what is not the beacon comes out all
// marked, or all but a few characters the lattice happened to fit.
constexpr double kNearlyAllMarked = 0.9;
// A move of the tone this large between two looks at the spectrum is a jump: the fastest
// drift of a pass (5 Hz/s) moves it a couple of hertz between looks (a quarter second apart
// at most), while 10 Hz turns a dot at 10 WPM (120 ms) by more than a cycle.
constexpr double kToneJumpHz = 10;

}  // namespace

bool StretchHoldsKeying(std::complex<double> sum, double ticks, double amplitude,
                        double noisePerTick) {
  if (ticks <= 0 || noisePerTick <= 0) return false;
  const double magnitude = std::abs(sum);
  return magnitude > kKeyedShare * amplitude * ticks &&
         magnitude * magnitude > kNoiseNats * noisePerTick * ticks;
}

bool CloseOnBothCounts(double margin, double placeMargin) {
  return margin < kCloseCharacterNats && placeMargin < kClosePlaceNats;
}

bool FrameGoesOn(const std::vector<std::complex<double>>& looks, double ticks, double amplitude,
                 double noisePerTick) {
  if (ticks <= 0 || noisePerTick <= 0) return false;
  return std::any_of(looks.begin(), looks.end(), [&](std::complex<double> sum) {
    const double magnitude = std::abs(sum);
    return magnitude > kKeyedShare * amplitude * ticks &&
           magnitude * magnitude > kFrameGoesOnNats * noisePerTick * ticks;
  });
}

bool StretchLacksKeying(std::complex<double> sum, double ticks, double amplitude,
                        double noisePerTick) {
  if (ticks <= 0 || noisePerTick <= 0) return false;
  // Keying of amplitude A against silence, for a sum of magnitude y with noise variance V:
  // the log-likelihood ratio is ln I0(2Ay/V) - A^2/V, and ln I0(x) <= x bounds it by
  // (2Ay - A^2)/V. Silence must be the likelier by e^kNoiseNats.
  const double keyed = amplitude * ticks, variance = noisePerTick * ticks;
  return keyed * (keyed - 2 * std::abs(sum)) > kNoiseNats * variance;
}

void ToneJumps::Retuned(std::int64_t at, double fromHz, double toHz) {
  if (fromHz > 0 && std::abs(toHz - fromHz) > kToneJumpHz) jumps_.push_back(at);
}

bool ToneJumps::Near(std::int64_t from, std::int64_t to, std::int64_t reach) const {
  const auto it = std::lower_bound(jumps_.begin(), jumps_.end(), from - reach);
  return it != jumps_.end() && *it < to + reach;
}

void ToneJumps::Forget(std::int64_t before) {
  jumps_.erase(jumps_.begin(), std::lower_bound(jumps_.begin(), jumps_.end(), before));
}

std::size_t FirstPlaceInDoubt(const std::vector<CharacterFit>& characters) {
  const bool unfollowed =
      std::any_of(characters.begin(), characters.end(),
                  [](const CharacterFit& c) { return c.elementMissing && !c.nearNull; });
  if (!unfollowed) return characters.size();
  const auto first = std::find_if(characters.begin(), characters.end(), [](const CharacterFit& c) {
    return c.elementMissing || c.nearNull;
  });
  return static_cast<std::size_t>(first - characters.begin());
}

bool FrameIsWeak(const FrameFit& fit) {
  const std::size_t unread = fit.unsure + fit.faded;
  const bool headerUnheard = static_cast<double>(fit.headerFaded) >
                             kUnheardHeaderShare * static_cast<double>(fit.headerUnits);
  const bool nearlyAllMarked =
      static_cast<double>(fit.marked) >= kNearlyAllMarked * static_cast<double>(fit.characters);
  return fit.modeUnsure || 2 * unread > fit.characters || fit.misfits >= kMisfitsOfAnotherTiming ||
         (headerUnheard && nearlyAllMarked);
}

}  // namespace kirav::audio
