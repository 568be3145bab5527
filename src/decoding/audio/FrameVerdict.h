#pragma once
// The audio decoder's verdict on a frame it has decided: which of its characters can be
// trusted. Small rules on measured quantities, each kept apart from the lattice that finds
// the characters so that it can be checked on known values.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::audio {

// Whether a stretch where the decided keying leaves silence holds keying after all: its
// coherent sum `sum` over `ticks` ticks is as strong as a good part of the keyed level
// (`amplitude` per tick) and too strong for the noise (`noisePerTick`, a tick's noise power)
// to have made it. A sliver of a neighbouring element (a keyer's weight, a longer dash, its
// jitter) reaches a stretch kept clear of the edges only in part and stays below the share; a
// whole element there, keying the decision missed, does not.
bool StretchHoldsKeying(std::complex<double> sum, double ticks, double amplitude,
                        double noisePerTick);

// Whether the keying goes on a letter gap after a decided frame's last character: of the
// `looks` (coherent sums over `ticks` ticks each, about where a character after it would key
// its first element), one holds keying at a good part of the keyed level and clear of the
// noise. A frame keyed to its end is followed by a word space at least; keying there says the
// path fitted a character too many before (two for one of the same length, an E2 for a 0) and
// ended early, every character after the extra one a place from where it was keyed. The
// looks are few, so the bar against noise is lower than a stretch's among the hundreds of a
// frame.
bool FrameGoesOn(const std::vector<std::complex<double>>& looks, double ticks, double amplitude,
                 double noisePerTick);

// Whether a stretch where the decided keying keys an element holds next to nothing: keying at
// the level there (`amplitude` per tick) would have summed to far more than `sum` over its
// `ticks` ticks, so much more that silence is the likelier by e^15 at least. A character with
// such an element is not what was keyed: an element cut short, lost in a null or never sent.
bool StretchLacksKeying(std::complex<double> sum, double ticks, double amplitude,
                        double noisePerTick);

// Whether a character is in doubt for being close on both counts: decided by `margin` over any
// other character at its place, and placed by `placeMargin` over any path with another number
// of characters ending where it does (both in nats), each above its own bar but neither by
// much. A character of the same length as the one keyed (an F for a 5, dash over two dots)
// that nearly splits another way is what both show at once at the lowest levels, though
// either alone is common in frames read right.
bool CloseOnBothCounts(double margin, double placeMargin);

// What the verdict found over a decided frame's characters (the header's not counted).
struct FrameFit {
  std::size_t characters = 0;
  std::size_t unsure = 0;   // decided by too small a margin, or misfitting the keying
  std::size_t faded = 0;    // lying where the keying is too weak to be read (a null, a pause)
  std::size_t misfits = 0;  // with keying where they leave silence
  bool modeUnsure = false;  // either mode digit unsure or faded
  bool lostTiming = false;  // some character's place cannot be trusted
  std::size_t marked = 0;   // marked doubtful in the end, by any rule (places, lost timing too)
  std::size_t headerUnits = 0, headerFaded = 0;  // the header's units, those too weak to read
};

// Whether a decided frame is too weak to be shown at all: its mode unsure (nothing tells
// which fields follow), most of its characters unsure or where the keying cannot be heard
// (noise that looked like a header, a call sign before a pause, a frame lost in a fade),
// keying of another timing (a few characters with keying in their gaps), or nearly every
// character marked after a header that was mostly not heard (keying of another signal, far
// under the beacon's level, matched at the bar). A frame whose header was heard is shown
// however many of its characters are marked: the beacon's own, read through fades.
bool FrameIsWeak(const FrameFit& fit);

// What the verdict found of one character of a decided frame, for the places that follow it.
struct CharacterFit {
  bool nearNull = false;        // in a null or next to one (the keying there too weak to read)
  bool elementMissing = false;  // an element it keys lies next to silent
};

// The first character of a decided frame whose place in it cannot be trusted, or the count
// when every one can. A character with an element missing where the keyed level says it would
// be heard shows fading the level does not follow (a fade shorter than the level's window, as
// Rayleigh fading brings every second or so): there the lattice weighs keying against a level
// it does not have and may fit more characters or fewer than were keyed, however surely, and
// every character after such a stretch may stand a place or a group away from where it was
// keyed. From the first character in a null or with an element missing on, then, none is
// trusted. Nulls alone (a spinning antenna's, which the level follows) leave the characters
// after them placed by their own keying.
std::size_t FirstPlaceInDoubt(const std::vector<CharacterFit>& characters);

// What the keying showed of one character of a decided frame, gathered along the best path.
struct CharacterEvidence {
  char character = ' ';
  bool wordGap = false;         // a word space keyed before it
  double margin = 0;            // nats over any other character at its place (the mode's too)
  double placeMargin = 0;       // nats over any path with another count ending there (PlaceMargins)
  bool keyedGap = false;        // plain keying where it leaves silence (its gaps, or past the end)
  bool elementMissing = false;  // an element it keys lies next to silent
  bool offTone = false;         // near where the mixer's tone jumped
  bool acrossStep = false;      // keyed across where the signal stepped
  bool faded = false;           // its middle where the keying is too weak to read
  bool nearNull = false;        // in a null or next to one
};

// The verdict on a decided frame: its line, the doubt line under it (empty when every
// character is trusted) and what its characters showed.
struct FrameJudgement {
  std::string text, doubt;
  FrameFit fit;
};

// Judges a decided frame from what each of its characters showed after `header`; the
// header's units and those too weak to read pass into the fit as measured. A character is
// marked when decided by too small a margin, misfitting the keying, in or next to a null,
// placed in doubt (its place close, or close on both counts) or keyed across a step and not
// decided by far; every character from the first place in doubt on (FirstPlaceInDoubt); and
// every one when the frame's timing was lost (keying in a character's gaps, or an unsure
// character where the tone jumped).
FrameJudgement JudgeFrame(std::string_view header, const std::vector<CharacterEvidence>& characters,
                          std::size_t headerUnits, std::size_t headerFaded);

// Where the mixer's tone jumped (the receiver retuned, the tone stepped): keying near a jump
// may have been mixed off its tone, where its elements sum to nothing or turn by a cycle and
// more, and the characters there are guessed from what little is left.
class ToneJumps {
 public:
  // The mixer moves from `fromHz` to `toHz` from tick `at` on (`fromHz` 0: the first tone).
  void Retuned(std::int64_t at, double fromHz, double toHz);
  // Whether ticks [from, to) lie within `reach` ticks of a jump.
  bool Near(std::int64_t from, std::int64_t to, std::int64_t reach) const;
  // Forgets the jumps before a tick.
  void Forget(std::int64_t before);

 private:
  std::vector<std::int64_t> jumps_;  // in order
};

}  // namespace kirav::audio
