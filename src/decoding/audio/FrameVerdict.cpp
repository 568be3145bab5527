#include "decoding/audio/FrameVerdict.h"

#include <algorithm>
#include <cmath>

#include "decoding/BeaconFormat.h"

namespace kirav::audio {

namespace {

constexpr double kDoubtNats = 10.0;  // a character decided by less is unsure
// A character's place is in doubt where a path with another count of characters fits the
// keying up to its end better than the path taken: what follows chose the count. A bar of
// 10 nats, as for the characters, took 18 of the tuning corpus's 306 frames from exact (a
// count not quite sure at 0 to 3 dB), this one 3, for the same wrong values caught.
constexpr double kMisplacedNats = 0.0;
// A character keyed across a step is unsure when decided by less than this: those mixed at
// their tone on either side were decided by 35 to 2000 nats on the tuning corpus (steps of
// 60 to 300 Hz at +3 to +12 dB), a part of one mixed off its tone lowers it.
constexpr double kStepDoubtNats = 30.0;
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
// (kDoubtNats) above it, its place's within 2 nats above its own bar (0). On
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

// Whether a coherent sum over `ticks` ticks holds keying at a good part of the keyed level and
// clear of the noise by `nats`.
bool HoldsKeying(std::complex<double> sum, double ticks, double amplitude, double noisePerTick,
                 double nats) {
  if (ticks <= 0 || noisePerTick <= 0) return false;
  const double magnitude = std::abs(sum);
  return magnitude > kKeyedShare * amplitude * ticks &&
         magnitude * magnitude > nats * noisePerTick * ticks;
}

}  // namespace

bool StretchHoldsKeying(std::complex<double> sum, double ticks, double amplitude,
                        double noisePerTick) {
  return HoldsKeying(sum, ticks, amplitude, noisePerTick, kNoiseNats);
}

bool CloseOnBothCounts(double margin, double placeMargin) {
  return margin < kCloseCharacterNats && placeMargin < kClosePlaceNats;
}

bool FrameGoesOn(const std::vector<std::complex<double>>& looks, double ticks, double amplitude,
                 double noisePerTick) {
  return std::any_of(looks.begin(), looks.end(), [&](std::complex<double> sum) {
    return HoldsKeying(sum, ticks, amplitude, noisePerTick, kFrameGoesOnNats);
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

FrameJudgement JudgeFrame(std::string_view header, const std::vector<CharacterEvidence>& characters,
                          std::size_t headerUnits, std::size_t headerFaded) {
  FrameJudgement j;
  FrameFit& fit = j.fit;
  fit.characters = characters.size();
  fit.headerUnits = headerUnits;
  fit.headerFaded = headerFaded;
  j.text = std::string(header);
  j.doubt = std::string(header.size(), ' ');
  bool unsure = false;
  std::vector<CharacterFit> places;
  std::vector<std::size_t> columns;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const CharacterEvidence& c = characters[i];
    if (c.wordGap) {
      j.text += ' ';
      j.doubt += ' ';
    }
    // A character that keys where nothing is heard, or leaves silence where keying is, is
    // not what was keyed, however it fitted beside the others.
    const bool misread = c.margin < kDoubtNats || c.keyedGap || c.elementMissing;
    // Keyed across a step, part of it may have been mixed off its tone: it is trusted only
    // when decided by far more than any other character.
    const bool acrossStep = c.acrossStep && c.margin < kStepDoubtNats;
    places.push_back({c.nearNull, c.elementMissing});
    columns.push_back(j.text.size());
    // A character in a null is a guess, however it fitted: the keying left there is too
    // weak to tell. The characters after it are placed by their own keying, where the level
    // follows the fading (FirstPlaceInDoubt).
    // Read however cleanly, a character after keying too weak to count its characters (a
    // fade the lattice filled with characters fitted to the noise) may stand a field or more
    // from its own place.
    // So may one whose value and place both came close: the keying that another count
    // splits differently is its own.
    const bool misplaced =
        c.placeMargin < kMisplacedNats || CloseOnBothCounts(c.margin, c.placeMargin);
    const bool doubtful = misread || c.nearNull || misplaced || acrossStep;
    j.text += c.character;
    j.doubt += doubtful ? '?' : ' ';
    unsure = unsure || doubtful;
    fit.unsure += misread ? 1 : 0;
    fit.misfits += c.keyedGap ? 1 : 0;
    // Keying where the path leaves silence says the timing slipped; an unsure character where
    // the tone jumped, that it may have.
    fit.lostTiming = fit.lostTiming || c.keyedGap || (c.offTone && misread);
    fit.faded += c.faded && !misread ? 1 : 0;
    // The mode's two digits: unsure when another mode comes close, or they are not heard.
    if (i < static_cast<std::size_t>(kModeWidth))
      fit.modeUnsure = fit.modeUnsure || c.margin < kDoubtNats || c.faded;
  }
  for (std::size_t i = FirstPlaceInDoubt(places); i < places.size(); ++i) {
    j.doubt[columns[i]] = '?';
    unsure = true;
  }
  if (!unsure) j.doubt.clear();
  // Where the timing slipped or may have, no character can be trusted to stand where it
  // should.
  if (fit.lostTiming) {
    j.doubt.assign(j.text.size(), ' ');
    for (std::size_t i = header.size(); i < j.text.size(); ++i)
      if (j.text[i] != ' ') j.doubt[i] = '?';
  }
  fit.marked = static_cast<std::size_t>(std::count(j.doubt.begin(), j.doubt.end(), '?'));
  return j;
}

}  // namespace kirav::audio
