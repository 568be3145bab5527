#include "decoding/audio/BeaconAudioDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string_view>
#include <utility>

#include "decoding/BeaconFormat.h"
#include "decoding/audio/ChatterDecoder.h"
#include "decoding/audio/FadeLevel.h"
#include "decoding/audio/FftwPlans.h"
#include "decoding/audio/FrameGaps.h"
#include "decoding/audio/FrameLattice.h"
#include "decoding/audio/FramePlaces.h"
#include "decoding/audio/FrameSlots.h"
#include "decoding/audio/FrameTiming.h"
#include "decoding/audio/FrameVerdict.h"
#include "decoding/audio/HeaderSearch.h"
#include "decoding/audio/KeyerPhase.h"
#include "decoding/audio/KeyerTiming.h"
#include "decoding/audio/MorseCode.h"
#include "decoding/audio/SpeedEstimator.h"
#include "decoding/audio/TickHistory.h"
#include "decoding/audio/ToneFinder.h"
#include "decoding/audio/ToneMixer.h"

namespace kirav::audio {
namespace {

using Complex = std::complex<double>;

constexpr std::string_view kHeader = kBeaconHeader;
constexpr double kToneLookahead = 3.0;  // seconds the tone search runs ahead of the mixer
// Keying heard at less than this over the noise (energy of a dot) is in a deep fade: the
// characters there and next to it are fitted to little, and marked.
constexpr double kFadeSnrDb = 6.0;
// The stretch of a dash looked at for a silence inside it, in units: the silence between two
// dots is a unit less the weight, a half unit at the heaviest weight keyed (0.4 dots) and more.
constexpr double kBrokenDashWindow = 0.5;
// An element is heard when its sum's energy is this many times the noise's over its ticks (as
// the verdict's stretches must be: e^15 against noise alone).
constexpr double kHeardNats = 15;
// A character's own elements this far below the level (3 dB in power and more) stand on the
// slope into a null: its gaps are held against their amplitude. Noise moves the mean amplitude
// of a character's elements by about a tenth at 0 dB (a dot's sum some 15 dB over its noise),
// far less than this.
constexpr double kSlopeShare = 0.7;
constexpr double kRescanSeconds = 60;
// How long a tone the operator tried stays without a frame from it: a beacon keys a frame
// every half minute to few minutes, and the slowest frame lasts about a minute.
constexpr double kTriedToneSeconds = 180;
// From the keyed level over the noise floor the decoder measures to a signal-to-noise ratio in
// 500 Hz (the floor is a low quantile of the noise energy, a tick's bandwidth is not 500 Hz):
// measured on synthesized signals of known ratio, within a dB from 6 to 20 dB.
constexpr double kSnrOffsetDb = 2.8;

// A beacon may key a word space between any two fields of a frame, or none (FrameGaps.h).
// A step the samples were mixed to follow stands within this of where it was told (placed
// from the passband's samples in blocks of up to 30 ms).
constexpr double kStepPlacedSeconds = 0.03;

}  // namespace

std::mutex& FftwPlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

class BeaconAudioDecoder::Impl {
 public:
  Impl(double sampleRate, DecoderOptions options, LineSink sink)
      : rate_(sampleRate),
        options_(options),
        sink_(std::move(sink)),
        tickSamples_(std::max(1, static_cast<int>(std::lround(rate_ * kTickSeconds)))),
        tickRate_(rate_ / tickSamples_),
        mixer_(rate_, tickSamples_) {
    dcAlpha_ = 1 - std::exp(-2 * std::numbers::pi * 5 / rate_);
    if (options_.toneHz) {
      SetTone(*options_.toneHz);
    } else {
      finder_ = std::make_unique<ToneFinder>(rate_);
      delay_.resize(static_cast<std::size_t>(kToneLookahead * rate_));
    }
    if (options_.wpm) unitTicks_ = 1.2 / *options_.wpm * tickRate_;
    header_ = HeaderWithLetterGap(3);
  }

  void Push(const float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      double x = samples[i];
      if (!std::isfinite(x)) x = 0;
      dc_ += dcAlpha_ * (x - dc_);
      x -= dc_;
      // Long blocks are decoded as they go: memory stays flat however much comes at once.
      if (Available() >= nextProcess_) {
        Process(false);
        nextProcess_ = Available() + static_cast<std::int64_t>(tickRate_);
      }
      if (finder_ == nullptr) {
        Mix(x);
        continue;
      }
      if (const std::optional<double> hz = finder_->Push(x))
        if (Available() >= triedUntil_) SetTone(*hz);
      // The mixer takes the samples a few seconds late, when the tone search has heard them.
      // Listening live, it catches up once a tone is found and then mixes as they come.
      if (options_.live && mixer_.ToneHz() > 0) {
        FlushDelay();
        Mix(x);
      } else if (delayCount_ < delay_.size()) {
        delay_[(delayHead_ + delayCount_++) % delay_.size()] = static_cast<float>(x);
      } else {
        const double out = delay_[delayHead_];
        delay_[delayHead_] = static_cast<float>(x);
        delayHead_ = (delayHead_ + 1) % delay_.size();
        Mix(out);
      }
    }
    Process(false);
  }

  void Finish() {
    FlushDelay();
    Process(true);
  }

  void TryTone(double hz) {
    // Live, the samples held for the tone search are mixed at the tone found before; from a
    // recording, they are still ahead and take the tone tried.
    if (options_.live) FlushDelay();
    SetTone(hz);
    triedUntil_ = Available() + static_cast<std::int64_t>(kTriedToneSeconds * tickRate_);
  }

  void ToneStepped(double byHz) {
    if (options_.live) FlushDelay();
    stepped_.Retuned(Available() + static_cast<std::int64_t>(delayCount_) / tickSamples_,
                     mixer_.ToneHz(), mixer_.ToneHz() + byHz);
  }

  double tone() const { return mixer_.ToneHz(); }
  int headersFound() const { return headersFound_; }

  double wpm() const {
    const double unit = locked_ ? frameUnit_ : unitTicks_;
    return unit > 0 ? 1.2 * tickRate_ / unit : 0.0;
  }

  // level_ is the keyed tone's amplitude per tick, noise_ twice the 20 % quantile of the
  // noise's energy per tick.
  std::optional<double> snrDb() const {
    if (!levelKnown_ || noise_ <= 0 || level_ <= 0) return std::nullopt;
    return 10 * std::log10(level_ * level_ / noise_) + kSnrOffsetDb;
  }

 private:
  // ---------------------------------------------------------------- front end

  void SetTone(double hz) {
    // From the next tick on: the mixer takes the samples after those already mixed.
    toneJumps_.Retuned(Available() + 1, mixer_.ToneHz(), hz);
    mixer_.SetTone(hz);
  }

  void FlushDelay() {
    while (delayCount_ > 0) {
      Mix(delay_[delayHead_]);
      delayHead_ = (delayHead_ + 1) % delay_.size();
      --delayCount_;
    }
  }

  void Mix(double x) {
    if (const std::optional<ToneMixer::Tick> tick = mixer_.Mix(x))
      history_.Add(tick->z, tick->phase);
  }

  // ------------------------------------------------------------------ buffers

  std::int64_t Available() const { return history_.Available(); }
  std::size_t Index(std::int64_t tick) const { return history_.Index(tick); }
  Complex Sum(std::int64_t a, std::int64_t b) const { return history_.Sum(a, b); }

  // Drops what nothing will read again.
  void Trim() {
    const auto keep = static_cast<std::int64_t>((kRescanSeconds + 5) / kTickSeconds);
    std::int64_t from = std::min({scanPos_, chatter_.Position(), Available() - keep});
    if (locked_) from = std::min(from, frameStart_);
    if (!history_.DropBefore(from)) return;
    toneJumps_.Forget(history_.Base() - static_cast<std::int64_t>(kSpectrumMemory * tickRate_));
    stepped_.Forget(history_.Base());
  }

  // --------------------------------------------------------- speed and level

  // The noise floor, the keyed level and the dot length. A poor fit is noise, or keying of
  // another kind: the last good estimate stays.
  void EstimateSpeed() {
    const std::optional<KeyingEstimate> estimate = EstimateKeying(history_, tickRate_);
    if (!estimate) return;
    noise_ = estimate->noise;
    levelKnown_ = estimate->level.has_value();
    if (estimate->level) level_ = *estimate->level;
    if (!options_.wpm && estimate->unit && speed_.Take(*estimate->unit)) {
      unitTicks_ = speed_.Unit();
      medianUnit_ = speed_.Median();
    }
  }

  // ----------------------------------------------------- the header's keyer timing

  // The keyer's timing from the header just found (FrameTiming.h): the frame's characters are
  // placed and weighed by it.
  void MeasureKeyerTiming() {
    headerTiming_ = MeasureHeaderTiming(history_, {frameStart_, frameUnit_, timing_, header_});
    TakeFrameTiming(headerTiming_.frame);
  }

  // The frame placed, sped and timed as measured.
  void TakeFrameTiming(const FrameTiming& frame) {
    SetTiming(frame.timing);
    frameUnit_ = frame.unit;
    frameStart_ = frame.start;
    header_ = frame.header;
  }

  // ------------------------------------------------------------- frame lattice

  using Node = LatticeNode;

  // Soft values of the frame (FrameSlots.h); the keying's phase found before is forgotten.
  void PrepareSlots(bool steadyMixer = false) {
    phase_.Forget();
    slots_.Prepare(history_, frameStart_, frameUnit_, header_, timing_, steadyMixer,
                   mixer_.TickPhaseStep());
  }

  std::optional<Complex> Slot(double startUnit, double lengthUnits, double& ticks) const {
    return slots_.Slot(startUnit, lengthUnits, ticks);
  }

  static std::vector<const Node*> BestPath(const FrameDecode& d) {
    return FrameLattice::BestPath(d);
  }

  // The elements a decision keyed, the header's and the frame's (KeyerPhase.h).
  std::vector<KeyedElement> PathElements(const FrameDecode& d) const {
    std::vector<KeyedElement> keyed;
    for (auto [a, b] : header_.on) keyed.push_back({double(a), double(b - a), double(a)});
    int slip = 0;
    for (const Node* n : BestPath(d)) {
      slip += n->jitter;
      const CharacterKeying& k = Keying(n->character);
      for (const Element& e : k.elements) {
        const double start = (n->q - k.quarters + e.offset) / 4.0;
        keyed.push_back({start, e.dash ? timing_.DashOn() : timing_.DotOn(), start - slip / 4.0});
      }
    }
    std::sort(keyed.begin(), keyed.end());
    return keyed;
  }

  // The keyer's timing again from a first decision of the frame (FrameTiming.h). Tells whether
  // the timing moved enough to decide the frame again.
  bool MeasureTimingOnPath(const FrameDecode& d) {
    const std::vector<const Node*> path = BestPath(d);
    std::vector<PathElement> elements;
    for (const Node* n : path) {
      const CharacterKeying& k = Keying(n->character);
      bool opens = true;
      for (const Element& e : k.elements) {
        elements.push_back({(n->q - k.quarters + e.offset) / 4.0, e.dash, opens});
        opens = false;
      }
    }
    const std::optional<FrameTiming> moved = kirav::audio::MeasureTimingOnPath(
        history_, {frameStart_, frameUnit_, timing_, header_}, headerTiming_, elements,
        path.empty() ? 0.0 : path.back()->q / 4.0);
    if (!moved) return false;
    TakeFrameTiming(*moved);
    return true;
  }

  // The keying's phase (KeyerPhase.h) from the elements a first decision keyed.
  double PhaseFromPath(const FrameDecode& d) { return phase_.Find(PathElements(d), slots_); }

  // The slots weighed by the keyed level the decided elements show where a null takes it far
  // below the window's (FadeLevel.h): a character there is read against what is left of the
  // keying, not against keying the null has taken. Tells whether the level moved. The frame's
  // level, which the chatter and the next header search go by, stays the window's.
  bool FollowFadeOnPath(const FrameDecode& d) {
    std::vector<ElementPower> heard;
    for (const KeyedElement& e : PathElements(d)) {
      double ticks = 0;
      if (const auto sum = Slot(e.start, e.length, ticks))
        heard.push_back({e.start, e.length, std::norm(*sum), ticks});
    }
    std::vector<double> level = slots_.Level();
    if (!FollowFade(level,
                    LevelAlongElements(heard, slots_.Noise(), slots_.UnitTicks(), level.size()),
                    kSlotLevelReach))
      return false;
    if (phase_.Known())
      slots_.SetLevels(
          std::move(level), timing_, HeaderQuarters(),
          [this](double start, double length) { return phase_.Reference(start, length); },
          phase_.End());
    else
      slots_.SetLevels(std::move(level), timing_, HeaderQuarters());
    return true;
  }

  // Where the frame's first character may start, in quarter units from the header's start.
  int HeaderQuarters() const { return static_cast<int>(std::lround(4 * header_.units)); }

  const CharacterKeying& Keying(char c) const { return lattice_.Keying(c); }

  // The keyer's timing for the frame: its characters' elements placed by it.
  void SetTiming(const KeyerTiming& timing) {
    timing_ = timing;
    lattice_.SetTiming(timing);
  }

  void SetGaps() { lattice_.SetGaps(header_.letterGap); }

  bool KeepToPathsWordGap(const FrameDecode& d) {
    return lattice_.KeepToPathsWordGap(d, HeaderQuarters());
  }

  // The lattice of one mode's frame (FrameLattice.h), up to `depth` characters after the
  // header (all when 0).
  FrameDecode DecodeMode(char mode, std::size_t depth = 0) const {
    return lattice_.DecodeMode(mode, slots_, HeaderQuarters(), phase_.Known(), depth);
  }

  // The keyed amplitude per tick about a place of the frame (units from the header's start).
  double AmplitudeAt(double unit) const {
    const std::vector<double>& level = slots_.Level();
    if (level.empty() || slots_.UnitTicks() <= 0) return 0;
    const auto at = static_cast<std::size_t>(
        std::clamp(static_cast<int>(unit), 0, static_cast<int>(level.size()) - 1));
    return std::sqrt(std::max(0.0, level[at]) / slots_.UnitTicks());
  }

  // Whether an element of a character of the best path is next to silent where the path keys
  // it (away from its edges by a quarter, as the path places elements): cut short, lost in a
  // null, or never keyed.
  bool ElementMissing(const Node& n) const {
    const CharacterKeying& k = Keying(n.character);
    for (const Element& e : k.elements) {
      const double from = (n.q - k.quarters + e.offset) / 4.0 + 0.25;
      const double length = (e.dash ? timing_.DashOn() : timing_.DotOn()) - 0.5;
      double ticks = 0;
      if (const auto sum = Slot(from, length, ticks);
          sum && StretchLacksKeying(*sum, ticks, AmplitudeAt(from), slots_.Noise()))
        return true;
      // A dash broken by a silence is two elements: a B where a 5 was keyed (both nine units
      // long) keys its dash over the 5's first two dots and the silence between them, about
      // its middle. Each half unit there, a quarter apart and a unit or more clear of the
      // dash's ends (which a keyer's jitter moves), must hold keying.
      if (!e.dash) continue;
      const double dashStart = from - 0.25, dashEnd = dashStart + timing_.DashOn();
      for (double at = dashStart + 1 - kBrokenDashWindow / 2;
           at + kBrokenDashWindow / 2 <= dashEnd - 1 + 1e-9; at += 0.25) {
        if (const auto sum = Slot(at, kBrokenDashWindow, ticks);
            sum && StretchLacksKeying(*sum, ticks, AmplitudeAt(at), slots_.Noise()))
          return true;
      }
    }
    return false;
  }

  // Whether a character of the best path has plain keying where it leaves silence: between
  // its elements, in the gap before it (from `previousEnd`, in quarter units), or after it
  // when it is the frame's `last`. Then the path does not fit the keyer's timing (a letter
  // gap longer than any searched for, a slip) and the character, however well it fitted, is
  // not what was keyed.
  bool KeyedInItsGaps(const Node& n, int previousEnd, bool last) const {
    const CharacterKeying& k = Keying(n.character);
    const double start = (n.q - k.quarters) / 4.0;
    // On the slope into a null the keying sinks below the level the slots are weighed by:
    // keying in a gap there, at the strength of the character's own elements, falls short of
    // that level's share. The character's elements, each heard clear of the noise, show the
    // keyed amplitude where it stands; where it is well below the level, the gaps are held
    // against it.
    double ownSum = 0, ownTicks = 0;
    bool ownHeard = !k.elements.empty();
    for (const Element& e : k.elements) {
      double ticks = 0;
      const double from = (n.q - k.quarters + e.offset) / 4.0 + 0.25;
      const auto sum = Slot(from, (e.dash ? timing_.DashOn() : timing_.DotOn()) - 0.5, ticks);
      if (!sum || std::norm(*sum) <= kHeardNats * slots_.Noise() * ticks) {
        ownHeard = false;
        break;
      }
      ownSum += std::abs(*sum);
      ownTicks += ticks;
    }
    auto amplitude = [&](double at) {
      const double level = AmplitudeAt(at);
      if (!ownHeard || ownTicks <= 0) return level;
      const double own = ownSum / ownTicks;
      return own < kSlopeShare * level ? own : level;
    };
    // Half a unit in the middle of each unit of silence, a quarter or more clear of the
    // elements either side: the path places elements to a quarter unit. The silence after an
    // element starts where its weight ends it.
    auto keyed = [&](double from, double length = 0.5) {
      double ticks = 0;
      const auto sum = Slot(from, length, ticks);
      return sum && StretchHoldsKeying(*sum, ticks, amplitude(from), slots_.Noise());
    };
    const double weight = std::max(0.0, timing_.weight);
    for (double at = previousEnd / 4.0 + weight + 0.5; at + 1 <= start; at += 1)
      if (keyed(at)) return true;
    // Between two elements: a unit less the weight, its middle kept clear of either by a
    // quarter.
    const double silence = 1 - timing_.weight;
    const double middle = std::clamp(silence - 0.5, 0.25, 0.5);
    for (std::size_t e = 0; e + 1 < k.elements.size(); ++e) {
      const Element& element = k.elements[e];
      const double end = (n.q - k.quarters + element.offset) / 4.0 +
                         (element.dash ? timing_.DashOn() : timing_.DotOn());
      if (keyed(end + (silence - middle) / 2, middle)) return true;
    }
    // The frame's last character: no character after it looks at the silence that ends it,
    // through the letter gap and into the first element of a character after it. Keying there
    // says the frame goes on: the path ended early, having fitted a character too many
    // somewhere before (the keying after an ending is credited alike to every ending, so an
    // early one costs next to nothing), and its characters stand a place or more from where
    // they were keyed.
    if (last) {
      const double end = n.q / 4.0;
      for (double at = end + weight + 0.25; at + 0.75 <= end + header_.letterGap + 1; at += 1)
        if (keyed(at)) return true;
      // Those stretches, a unit apart from the weight's end, fall where they may against a
      // character a letter gap on, and at 0 dB half a unit of keying does not clear their
      // bar. Half a unit at its start, a quarter either way (the path's slip), is looked at.
      std::vector<Complex> looks;
      double ticks = 0;
      const double next = end + header_.letterGap;
      for (const double at : {next, next + 0.25, next + 0.5})
        if (const auto sum = Slot(at, 0.5, ticks)) looks.push_back(*sum);
      if (FrameGoesOn(looks, ticks, amplitude(next), slots_.Noise())) return true;
    }
    return false;
  }

  // The frame's line, its doubt line and how its characters fit the keying (JudgeFrame), from
  // what the keying showed of each character along the best path.
  DecodedLine FrameLine(FrameDecode& d, double modeMargin, FrameFit& fit) {
    const std::size_t levels = d.allowed.size();
    const std::vector<double> margins = lattice_.Margins(d, slots_);
    const std::vector<double> places = PlaceMargins(d);
    const std::vector<const Node*> path = BestPath(d);
    const double fadeSnr = std::pow(10.0, kFadeSnrDb / 10);
    const std::vector<double>& unitSnr = slots_.UnitSnr();
    // The header's units: how much of it was heard.
    const std::size_t headerUnits =
        std::min(static_cast<std::size_t>(HeaderQuarters() / 4), unitSnr.size());
    const auto headerFaded = static_cast<std::size_t>(
        std::count_if(unitSnr.begin(), unitSnr.begin() + static_cast<std::ptrdiff_t>(headerUnits),
                      [fadeSnr](double snr) { return snr < fadeSnr; }));
    std::vector<CharacterEvidence> characters;
    for (std::size_t i = 0; i < levels; ++i) {
      const Node& n = *path[i];
      CharacterEvidence& c = characters.emplace_back();
      c.character = n.character;
      c.wordGap = n.wordGap;
      const int begin = (i == 0 ? HeaderQuarters() : path[i - 1]->q) / 4;
      const int middle = std::clamp((begin + n.q / 4) / 2, 0, static_cast<int>(unitSnr.size()) - 1);
      // Where the mixer's tone jumped, the keying may have been mixed off its tone (the
      // retune comes within the spectrum's memory of the step that made it, before or after:
      // the mixer runs the tone search's lookahead behind it). An unsure character there says
      // it was: characters fitted to the little left shift all those after it.
      const auto tickOf = [&](double units) {
        return frameStart_ + static_cast<std::int64_t>(units * frameUnit_);
      };
      c.offTone = toneJumps_.Near(tickOf(begin), tickOf(n.q / 4.0),
                                  static_cast<std::int64_t>(kSpectrumMemory * tickRate_));
      c.faded = unitSnr[static_cast<std::size_t>(middle)] < fadeSnr;
      // Next to a null: an element lost in the silence after a character (the dash of an A,
      // leaving an E) shows nothing of itself but the null.
      const int next =
          i + 1 < levels ? (path[i + 1]->q - Keying(path[i + 1]->character).quarters) / 4 : n.q / 4;
      c.nearNull = c.faded;
      for (int u = std::max(0, begin); u <= std::min(next, static_cast<int>(unitSnr.size()) - 1);
           ++u)
        c.nearNull = c.nearNull || unitSnr[static_cast<std::size_t>(u)] < fadeSnr;
      c.keyedGap = KeyedInItsGaps(n, i == 0 ? HeaderQuarters() : path[i - 1]->q, i + 1 == levels);
      // The mode's digit is decided against the other modes too.
      c.margin = i == 1 ? std::min(margins[i], modeMargin) : margins[i];
      c.placeMargin = places[i];
      c.elementMissing = ElementMissing(n);
      // Where the signal stepped while the character was keyed (its elements and the gaps
      // between them), within where the step was placed.
      c.acrossStep =
          stepped_.Near(tickOf((n.q - Keying(n.character).quarters) / 4.0), tickOf(n.q / 4.0),
                        static_cast<std::int64_t>(kStepPlacedSeconds * tickRate_));
    }
    FrameJudgement judged = JudgeFrame(kHeader, characters, headerUnits, headerFaded);
    fit = judged.fit;
    DecodedLine line;
    line.frame = true;
    line.text = std::move(judged.text);
    line.doubt = std::move(judged.doubt);
    const double endUnits = path.back()->q / 4.0;
    frameEnd_ = frameStart_ + static_cast<std::int64_t>(endUnits * frameUnit_);
    line.seconds = static_cast<double>(frameStart_) / tickRate_;
    return line;
  }

  // Decides the locked frame when its end has been heard (or the recording ended).
  bool TryFinishFrame(bool final) {
    if (!final && Available() < nextAttempt_) return false;
    SetGaps();
    PrepareSlots();
    // The mode is what its digit says: the frames differ in length, so their whole scores
    // do not compare (a longer frame takes in the keying that follows a shorter one), but
    // their first two characters do.
    std::array<FrameDecode, 3> modes = {DecodeMode('2', 2), DecodeMode('4', 2), DecodeMode('8', 2)};
    for (FrameDecode& d : modes) {
      for (const Node& n : d.levels[2]) d.modeScore = std::max(d.modeScore, n.score);
    }
    std::sort(modes.begin(), modes.end(),
              [](const FrameDecode& a, const FrameDecode& b) { return a.modeScore > b.modeScore; });
    const double modeMargin = modes[0].modeScore - modes[1].modeScore;
    modes[0] = DecodeMode(modes[0].mode);
    FrameDecode& winner = modes[0];
    if (winner.bestEnd < 0) {
      locked_ = false;
      scanPos_ = std::max(frameStart_, matchStart_) + 1;
      return true;
    }
    const int endQ = winner.levels.back()[static_cast<std::size_t>(winner.bestEnd)].q;
    // Decided once ten units past the best ending have been heard: what follows an ending
    // weighs in its score. A longer wait gains little at the lowest levels and would hold a
    // frame back from an operator listening live, who must see what a recording gives.
    const std::int64_t endTick =
        frameStart_ + static_cast<std::int64_t>((endQ / 4.0 + 10) * frameUnit_);
    if (!final && endTick > Available()) {
      const std::size_t characters = winner.allowed.size();
      if (options_.live) {
        // Again as soon as the frame may be complete: each character not heard yet takes four
        // units at least (an E and the space after it); once all are heard, when what follows
        // the best ending is.
        const double heardUnits = static_cast<double>(Available() - frameStart_) / frameUnit_;
        std::size_t heard = 0;
        while (heard < characters && !winner.levels[heard + 1].empty() &&
               winner.levels[heard + 1].front().q <= 4 * heardUnits)
          ++heard;
        const std::int64_t earliest =
            heard < characters
                ? frameStart_ +
                      static_cast<std::int64_t>(
                          (heardUnits + 4.0 * static_cast<double>(characters - heard) + 10) *
                          frameUnit_)
                : endTick;
        nextAttempt_ = std::max(Available() + static_cast<std::int64_t>(tickRate_ / 20), earliest);
        return false;
      }
      // Where a frame of this mode ends on average, or two seconds on.
      const double typical =
          header_.units + (11.3 + header_.letterGap) * static_cast<double>(characters) + 4.0 * 10;
      nextAttempt_ = std::max(Available() + static_cast<std::int64_t>(2 * tickRate_),
                              frameStart_ + static_cast<std::int64_t>(typical * frameUnit_));
      return false;
    }
    // Once more, each slot weighed against the phase of the keying around it, when the
    // frame's keying keeps to one. A keyer that runs its oscillator on through the gaps shows
    // its phase as the mixer, which follows the tone, gave the frame; one that starts each
    // element afresh, as if mixed at one frequency. The view whose elements agree the better
    // is taken.
    // The keyer's timing from the whole frame: decided again when it moved.
    if (MeasureTimingOnPath(winner)) {
      SetGaps();
      PrepareSlots();
      if (FrameDecode again = DecodeMode(winner.mode); again.bestEnd >= 0)
        winner = std::move(again);
    }
    const bool narrowed = KeepToPathsWordGap(winner);
    const double following = PhaseFromPath(winner);
    PrepareSlots(true);
    if (PhaseFromPath(winner) < following) {
      PrepareSlots(false);
      PhaseFromPath(winner);
    }
    if (phase_.Known())
      slots_.SetLevels(
          slots_.Level(), timing_, HeaderQuarters(),
          [this](double start, double length) { return phase_.Reference(start, length); },
          phase_.End());
    if (phase_.Known() || narrowed) {
      if (FrameDecode again = DecodeMode(winner.mode); again.bestEnd >= 0)
        winner = std::move(again);
    }
    const double frameLevel = slots_.FrameLevel();
    if (FollowFadeOnPath(winner)) {
      if (FrameDecode again = DecodeMode(winner.mode); again.bestEnd >= 0)
        winner = std::move(again);
    }
    FrameFit fit;
    const DecodedLine line = FrameLine(winner, modeMargin, fit);
    const bool lost = FrameIsWeak(fit);
    if (!lost) {
      FlushChatterLine();
      sink_(line);
      if (triedUntil_ > 0)
        triedUntil_ = std::max(
            triedUntil_, Available() + static_cast<std::int64_t>(kTriedToneSeconds * tickRate_));
    }
    locked_ = false;
    if (lost) {
      // What looked like a header was none (or one lost in a fade): the keying after it may
      // still hold the real one, and its chatter goes on where it stood.
      scanPos_ = std::max(frameStart_, matchStart_) + static_cast<std::int64_t>(frameUnit_);
      return true;
    }
    if (frameLevel > 0) level_ = frameLevel;
    lastFrameUnit_ = frameUnit_;
    scanPos_ = frameEnd_ + static_cast<std::int64_t>(frameUnit_);
    chatter_.Restart(scanPos_);
    return true;
  }

  // --------------------------------------------------------------- chatter

  void DecodeChatter(std::int64_t to) {
    if (!levelKnown_ || unitTicks_ <= 0) {
      chatter_.Skip(to);
      return;
    }
    for (const DecodedLine& line : chatter_.Read(history_, to, {unitTicks_, level_, noise_}))
      sink_(line);
  }

  void FlushChatterLine() {
    if (const std::optional<DecodedLine> line = chatter_.Flush()) sink_(*line);
  }

  // ---------------------------------------------------------------- driver

  void Process(bool final) {
    for (;;) {
      if (locked_) {
        if (!TryFinishFrame(final)) return;
        continue;
      }
      if (Available() >= nextSpeedEstimate_) {
        EstimateSpeed();
        nextSpeedEstimate_ = Available() + static_cast<std::int64_t>(2 * tickRate_);
      }
      if (unitTicks_ <= 0 || !levelKnown_) {
        // The last minute is searched again once the speed is known: it may take that long
        // to measure on weak keying, and the first frame must not be lost meanwhile.
        const std::int64_t settled =
            Available() - static_cast<std::int64_t>(kRescanSeconds * tickRate_);
        if (settled > scanPos_) scanPos_ = settled;
        DecodeChatter(scanPos_);
        break;
      }
      // Until the first frame, the speed measured on weak or fading keying may jump between
      // wrong values, and back. Each speed searches the last minute (the chatter waits that
      // long) from where it last left off, so that a header passed over at a wrong speed is
      // still found once a right one comes round again.
      const auto rescan = static_cast<std::int64_t>(kRescanSeconds * tickRate_);
      const bool firstFrame = lastFrameUnit_ <= 0 && !options_.wpm;
      std::pair<double, std::int64_t>* searched = nullptr;
      if (firstFrame) {
        const std::int64_t oldest = std::max(chatter_.Position(), Available() - rescan);
        std::erase_if(searchedUnits_, [&](const auto& s) { return s.second < oldest; });
        for (auto& s : searchedUnits_)
          if (std::abs(s.first / unitTicks_ - 1) < 0.03 &&
              (!searched || s.second > searched->second))
            searched = &s;
        if (!searched) searched = &searchedUnits_.emplace_back(unitTicks_, oldest);
        scanPos_ = std::min(scanPos_, searched->second);
      }
      const double slowest = std::max({unitTicks_, lastFrameUnit_, medianUnit_});
      const double headerUnits = Headers().back().units;  // the longest letter gaps'
      const double longest = slowest * 1.07 * headerUnits + 3 * slowest + kNarrowTicks;
      std::int64_t to = Available() - static_cast<std::int64_t>(longest);
      // At the end, a header wholly heard may still open a frame cut short.
      if (final) to = Available() - static_cast<std::int64_t>(headerUnits * slowest + kNarrowTicks);
      if (to <= scanPos_) break;
      std::int64_t next = to;
      const std::optional<HeaderMatch> match =
          SearchHeader(history_, {noise_, level_, levelKnown_},
                       {unitTicks_, lastFrameUnit_, medianUnit_, options_.wpm.has_value()},
                       std::max(scanPos_, history_.Base()), to, next);
      if (searched != nullptr) searched->second = std::max(searched->second, next);
      if (match) {
        DecodeChatter(match->start);
        ++headersFound_;
        locked_ = true;
        frameStart_ = match->start;
        matchStart_ = match->start;
        frameUnit_ = match->unit;
        header_ = *match->header;
        MeasureKeyerTiming();
        // Listening live, the first try comes when the shortest frame may be complete.
        const double firstTry = header_.units + (options_.live ? 26 * 4 + 10 : 500);
        nextAttempt_ = frameStart_ + static_cast<std::int64_t>(firstTry * frameUnit_);
        scanPos_ = next;
        continue;
      }
      DecodeChatter(firstFrame ? std::min(next, Available() - rescan) : next);
      scanPos_ = next;
      break;
    }
    if (final) {
      DecodeChatter(Available());
      FlushChatterLine();
    }
    Trim();
  }

  double rate_;
  DecoderOptions options_;
  LineSink sink_;
  int tickSamples_ = 1;
  double tickRate_ = 1000;
  double dc_ = 0, dcAlpha_ = 0;

  // Tone search, the samples it has heard and the mixer has not, and the mixer.
  std::unique_ptr<ToneFinder> finder_;
  // Until this tick the tone search leaves the tone the operator tried (each frame heard there
  // holds it on).
  std::int64_t triedUntil_ = 0;
  std::vector<float> delay_;
  std::size_t delayHead_ = 0, delayCount_ = 0;
  ToneMixer mixer_;

  // Baseband ticks, their running sum and the running envelope energy.
  TickHistory history_;
  ToneJumps toneJumps_;
  ToneJumps stepped_;  // where the signal stepped (ToneStepped)

  // Keying.
  HeaderTemplate header_;
  // The keyer's timing, measured on the frame's header, and each character keyed by it.
  KeyerTiming timing_;
  // The keyer's timing as the header showed it, the envelope's level halfway up its keying and
  // its elements as heard.
  HeaderTiming headerTiming_;
  // Where the header search found the frame's header: the keyer's timing may move the frame's
  // start before it, and a search after a frame given up must go on from past both.
  std::int64_t matchStart_ = 0;
  // The frame's lattice: each character keyed by the keyer's timing, the gaps it may follow.
  FrameLattice lattice_;
  double unitTicks_ = 0;  // ticks per dot
  double lastFrameUnit_ = 0;
  SpeedTracker speed_;
  // Before the first frame: each speed searched, and up to where.
  std::vector<std::pair<double, std::int64_t>> searchedUnits_;
  double medianUnit_ = 0;
  double noise_ = 0;  // envelope energy of the noise
  double level_ = 0;  // amplitude of the keyed tone per tick
  bool levelKnown_ = false;
  std::int64_t nextSpeedEstimate_ = 0, nextProcess_ = 0;
  std::int64_t scanPos_ = 0;

  // The frame being decided.
  int headersFound_ = 0;  // since the first sample
  bool locked_ = false;
  std::int64_t frameStart_ = 0, frameEnd_ = 0, nextAttempt_ = 0;
  double frameUnit_ = 0;
  FrameSlots slots_;
  // The keying's phase, found on a first decision of the frame.
  KeyerPhase phase_;

  // Chatter.
  ChatterDecoder chatter_{tickRate_};
};

BeaconAudioDecoder::BeaconAudioDecoder(double sampleRate, DecoderOptions options, LineSink sink)
    : impl_(std::make_unique<Impl>(sampleRate, options, std::move(sink))) {}
BeaconAudioDecoder::~BeaconAudioDecoder() = default;
void BeaconAudioDecoder::Push(const float* samples, std::size_t count) {
  impl_->Push(samples, count);
}
void BeaconAudioDecoder::Finish() { impl_->Finish(); }
void BeaconAudioDecoder::TryTone(double hz) { impl_->TryTone(hz); }
void BeaconAudioDecoder::ToneStepped(double byHz) { impl_->ToneStepped(byHz); }
double BeaconAudioDecoder::ToneHz() const { return impl_->tone(); }
double BeaconAudioDecoder::Wpm() const { return impl_->wpm(); }
std::optional<double> BeaconAudioDecoder::SnrDb() const { return impl_->snrDb(); }
int BeaconAudioDecoder::HeadersFound() const { return impl_->headersFound(); }

std::string LineText(const DecodedLine& line) {
  std::string out = line.text;
  out += '\n';
  if (!line.doubt.empty()) {
    out += line.doubt;
    out += '\n';
  }
  return out;
}

std::string LinesText(const std::vector<DecodedLine>& lines) {
  std::string out;
  for (const DecodedLine& line : lines) out += LineText(line);
  return out;
}

}  // namespace kirav::audio
