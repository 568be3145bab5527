#include "decoding/audio/PassbandDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "decoding/audio/CandidateTracker.h"
#include "decoding/audio/ChannelMixer.h"
#include "decoding/audio/HeaderWatch.h"
#include "decoding/audio/PassbandSpectrum.h"

namespace kirav::audio {
namespace {

// The frequency a channel is mixed down by: a line fitted to the tracked one over this long
// either side (a parabola in IQ). The tracker's hop-to-hop jitter (a few Hz on a weak signal) would
// turn the tone's phase in a way the decoder's phase model does not follow (it fits one turn per
// unit over a few seconds): in audio, where a drift is a straight line, the fit spans 3 s either
// side; in IQ a Doppler curve bends within seconds, and 1 s either side keeps up with it.
constexpr double kAudioSmoothSeconds = 3.0;
constexpr double kIqSmoothSeconds = 1.0;
// The channels mix the passband this much later than the smoothing reaches, a little more
// than it takes to confirm a signal: a channel then starts early enough to hold the keying
// from its start.
constexpr double kConfirmLagSeconds = 1.5;
// IQ recorded at a fixed frequency: the whole band but its edges (where the recorder's own
// filter rolls off); Doppler moves a signal up to 200 Hz/s at 435 MHz, with a margin.
constexpr double kIqBandShare = 0.45;
constexpr double kIqDriftHzPerSecond = 250;
// Steps are kept as long as the longest frame is decided in.
constexpr double kStepMemorySeconds = 300;
// Where the signal stepped is looked for in the passband's samples from this long before the
// tracker's step (the end of the last spectrum it was heard in; its window, hops and a pause
// or key-up gap may lie between) to this long after it (the new tone's first spectra).
constexpr double kStepLookBeforeSeconds = 0.5;
constexpr double kStepLookAfterSeconds = 1.0;
// The tracker's fit either side of a step is read this close to it.
constexpr double kBesideStepSeconds = 1e-6;
// A line is given out once the decoders can no longer give one that starts before it: a frame
// is decided when the longest frame could have been heard (some 100 s at 10 WPM) after its
// header, with the decoder's few seconds of delay on top.
constexpr double kReleaseSeconds = 150;
// Two frames from different signals are one frame heard twice (an image, a signal caught by
// two candidates) when they start within this time and agree on most characters.
constexpr double kSameFrameSeconds = 3;
constexpr double kSameFrameAgreement = 0.8;
// A channel is told keyed or steady again this often: the verdict weighs the last seconds'
// blocks and moves slowly, and taking it at every hop of the spectrum cost more than mixing
// the channel.
constexpr double kVerdictSeconds = 0.25;
// A keyed channel is read by a beacon decoder only once its header watch has seen what may be
// the header; the decoder then takes the channel from this long before (its own search goes
// back a minute for the first frame, its speed measure twenty seconds).
constexpr double kHeldSeconds = 150;
// A decoder that has given no frame is closed once its watch has seen no header for this long:
// the longest frame is decided well within it (some 100 s at 10 WPM after its header), and a
// weak beacon whose next headers the watch misses keeps its decoder over a few frames.
constexpr double kIdleSeconds = 300;
// A decoder is not kept whose search found this many headers and gave no frame: keying that
// looks like the header again and again and never reads as the beacon's frame (another
// satellite's beacon) rather than a beacon, each of whose frames has one header and most of
// them read (three lost a frame of a beacon at 0 dB beside a real recording of another
// satellite's beacon). Its channel then rests this long, unread, before a header its watch
// sees opens a decoder again: a frame or two at 15 WPM, on a channel that gave none of five.
constexpr int kVainHeaders = 5;
constexpr double kRestSeconds = 60;
// A decoder opened after the rest reads from this long before its end: the header the watch
// saw may have begun there (the longest, some 6 s at 10 WPM, with its margins).
constexpr double kRestLookBackSeconds = 12;

std::size_t Doubts(const DecodedLine& line) {
  return static_cast<std::size_t>(std::count(line.doubt.begin(), line.doubt.end(), '?'));
}

std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

bool SameFrame(const DecodedLine& a, const DecodedLine& b) {
  if (std::abs(a.seconds - b.seconds) > kSameFrameSeconds) return false;
  const std::string x = Squeezed(a.text), y = Squeezed(b.text);
  const std::size_t n = std::min(x.size(), y.size());
  std::size_t agree = 0;
  for (std::size_t i = 0; i < n; ++i) agree += x[i] == y[i] ? 1 : 0;
  return static_cast<double>(agree) >=
         kSameFrameAgreement * static_cast<double>(std::max(x.size(), y.size()));
}

}  // namespace

class PassbandDecoder::Impl {
 public:
  Impl(double sampleRate, PassbandOptions options, LineSink sink)
      : rate_(sampleRate),
        options_(options),
        sink_(std::move(sink)),
        spectrum_(sampleRate, [this](double t, const std::vector<float>& p) { OnSpectrum(t, p); }),
        tracker_(Settings()) {
    smoothSeconds_ = options_.iq ? kIqSmoothSeconds : kAudioSmoothSeconds;
    delaySamples_ = static_cast<std::int64_t>((smoothSeconds_ + kConfirmLagSeconds) * rate_);
    ring_.assign(
        static_cast<std::size_t>(delaySamples_) + static_cast<std::size_t>(spectrum_.Bins()) * 2,
        {});
  }

  ~Impl() = default;

  void Push(const std::complex<float>* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      std::complex<float> x = samples[i];
      if (!std::isfinite(x.real()) || !std::isfinite(x.imag())) x = {};
      ring_[static_cast<std::size_t>(pushed_ % static_cast<std::int64_t>(ring_.size()))] = x;
      ++pushed_;
      spectrum_.Push(&x, 1);
    }
  }

  void PushReal(const float* samples, std::size_t count) {
    real_.resize(count);
    for (std::size_t i = 0; i < count; ++i) real_[i] = {samples[i], 0.0f};
    Push(real_.data(), count);
  }

  void Finish() {
    if (finished_) return;
    finished_ = true;
    AdvanceMix(pushed_);
    for (auto& [id, channel] : channels_) Close(id, channel, true);
    channels_.clear();
    Release(true);
  }

  double ToneHz() const {
    const Candidate* c = tracker_.Find(lead_);
    return c != nullptr ? c->hz : leadHz_;
  }
  double Wpm() const {
    const auto it = channels_.find(lead_);
    return it != channels_.end() && it->second.inner ? it->second.inner->Wpm() : 0.0;
  }
  std::optional<double> SnrDb() const {
    const auto it = channels_.find(lead_);
    if (it == channels_.end() || !it->second.inner) return std::nullopt;
    return it->second.inner->SnrDb();
  }
  std::size_t Signals() const { return channels_.size(); }
  std::size_t KeyedSignals() const {
    std::size_t n = 0;
    for (const auto& [id, channel] : channels_)
      n += channel.keying.Known() && !channel.steady && !channel.quiet ? 1 : 0;
    return n;
  }
  std::size_t ReadSignals() const {
    return static_cast<std::size_t>(
        std::count_if(channels_.begin(), channels_.end(),
                      [](const auto& c) { return c.second.inner != nullptr; }));
  }

 private:
  struct Channel {
    Channel(double rate, bool realInput, int id)
        : mixer(rate, realInput, id),
          keying(mixer.Rate()),
          audio(mixer.Rate()),
          watch(mixer.Rate()),
          held(static_cast<std::size_t>(kHeldSeconds * mixer.Rate())) {}
    ChannelMixer mixer;
    KeyingClassifier keying;
    ChannelAudio audio;
    HeaderWatch watch;
    std::unique_ptr<BeaconAudioDecoder> inner;
    double firstSeconds = 0;   // the passband's time of the channel's first sample
    std::int64_t samples = 0;  // channel samples so far
    // The last kHeldSeconds of samples, a ring: what a decoder opened now reads first.
    std::vector<std::complex<float>> held;
    std::int64_t lastHeard = 0;  // channel samples when the watch last saw a header
    // After a decoder was let go, no decoder opens before this many channel samples, and one
    // opened later reads from a little before them on (what came before was read in vain);
    // -1 before any.
    std::int64_t restUntil = -1;
    bool steady = false;           // the last verdict
    bool quiet = false;            // and whether anything stood over the noise
    double noise = 0;              // the noise's power per sample in the channel
    std::int64_t nextVerdict = 0;  // channel samples
    std::vector<std::complex<float>> out, clean;
    std::vector<float> audioOut;
  };

  // When a candidate's signal stepped: where the tracker put it, and where the passband's
  // samples show it, and by how much.
  struct Step {
    double tracked = 0, at = 0;
    double byHz = 0;
    double turn = 0;  // the channel's phase there (PlacedStep)
  };

  struct Pending {
    DecodedLine line;
    int channel;
  };

  TrackerSettings Settings() const {
    TrackerSettings s;
    s.binHz = spectrum_.BinHz();
    s.hopSeconds = spectrum_.HopSeconds();
    s.bins = spectrum_.Bins();
    s.lowestHz = options_.iq ? -kIqBandShare * rate_ : kAudioLowestHz;
    s.highestHz = options_.iq ? kIqBandShare * rate_ : AudioHighestHz(rate_);
    s.fastestDriftHzPerSecond = options_.iq ? kIqDriftHzPerSecond : kAudioDriftHzPerSecond;
    s.curvedDrift = options_.iq;
    s.mirrored = options_.iq;
    s.historySeconds =
        2 * (options_.iq ? kIqSmoothSeconds : kAudioSmoothSeconds) + kConfirmLagSeconds + 1;
    return s;
  }

  void OnSpectrum(double seconds, const std::vector<float>& power) {
    tracker_.Update(seconds, power);
    // Channels for confirmed candidates; the channels of forgotten ones are closed.
    for (auto it = channels_.begin(); it != channels_.end();) {
      if (tracker_.Find(it->first) == nullptr) {
        Close(it->first, it->second, true);
        it = channels_.erase(it);
      } else {
        ++it;
      }
    }
    for (const Candidate& c : tracker_.Candidates()) {
      if (!c.steps.empty()) {
        auto& steps = steps_[c.id];
        for (double step : c.steps)
          if (steps.empty() || step > steps.back().tracked) steps.push_back(StepAt(c.id, step));
      }
      if (!c.confirmed || channels_.count(c.id) != 0) continue;
      auto [it, added] = channels_.try_emplace(c.id, rate_, !options_.iq, c.id);
      it->second.firstSeconds = static_cast<double>(mixHead_) / rate_ - it->second.mixer.Delay();
    }
    // A frame is decided within a few minutes: older steps are no longer needed.
    for (auto it = steps_.begin(); it != steps_.end();) {
      std::erase_if(it->second,
                    [&](const Step& step) { return step.tracked < seconds - kStepMemorySeconds; });
      it = it->second.empty() ? steps_.erase(it) : std::next(it);
    }
    AdvanceMix(pushed_ - delaySamples_);
    Release(false);
  }

  void AdvanceMix(std::int64_t target) {
    const std::int64_t hop =
        std::max<std::int64_t>(1, std::llround(spectrum_.HopSeconds() * rate_));
    std::vector<std::complex<float>>& chunk = chunk_;  // kept from call to call
    while (mixHead_ < target) {
      const std::int64_t n = std::min(hop, target - mixHead_);
      chunk.resize(static_cast<std::size_t>(n));
      for (std::int64_t i = 0; i < n; ++i)
        chunk[static_cast<std::size_t>(i)] = ring_[static_cast<std::size_t>(
            (mixHead_ + i) % static_cast<std::int64_t>(ring_.size()))];
      const double t0 = static_cast<double>(mixHead_) / rate_;
      const double t1 = static_cast<double>(mixHead_ + n) / rate_;
      for (auto& [id, channel] : channels_) {
        const double from = ChannelHz(id, t0);
        const double noise = tracker_.FloorAt(from) / spectrum_.WindowPower();
        // The noise alone in the channel, which its keying is judged against (the floor
        // before a strong neighbour's leakage is counted: that is the neighbour's).
        channel.noise =
            channel.mixer.NoiseInChannel(tracker_.NoiseAt(from) / spectrum_.WindowPower());
        channel.out.clear();
        channel.clean.clear();
        // Where the signal stepped within the chunk, the channel's frequency jumps there and
        // its phase turns to keep the tone's running on.
        std::int64_t done = 0;
        if (const auto it = steps_.find(id); it != steps_.end())
          for (const Step& step : it->second) {
            const std::int64_t at = std::llround(step.at * rate_) - mixHead_;
            if (at < done || at >= n) continue;
            if (at > done)
              channel.mixer.Mix(chunk.data() + done, static_cast<std::size_t>(at - done),
                                ChannelHz(id, t0 + static_cast<double>(done) / rate_),
                                ChannelHz(id, step.at - kBesideStepSeconds), noise, channel.out,
                                channel.clean);
            channel.mixer.Turn(step.turn);
            done = at;
          }
        channel.mixer.Mix(chunk.data() + done, static_cast<std::size_t>(n - done),
                          ChannelHz(id, t0 + static_cast<double>(done) / rate_), ChannelHz(id, t1),
                          noise, channel.out, channel.clean);
        Read(id, channel);
      }
      mixHead_ += n;
    }
  }

  // The frequency a candidate's channel is mixed by at a time: the tracker's fit, on the side
  // of each step where the signal was then (the tracker's step stands within a few tenths of
  // a second of where the passband's samples show it).
  double ChannelHz(int id, double seconds) const {
    if (const auto it = steps_.find(id); it != steps_.end())
      for (const Step& step : it->second) {
        if (seconds >= step.tracked && seconds < step.at)
          return tracker_.SmoothHzAt(id, step.tracked - kBesideStepSeconds, smoothSeconds_);
        if (seconds >= step.at && seconds < step.tracked)
          return tracker_.SmoothHzAt(id, step.tracked + kBesideStepSeconds, smoothSeconds_);
      }
    return tracker_.SmoothHzAt(id, seconds, smoothSeconds_);
  }

  // Where the candidate's signal stepped, from the passband's samples about the tracker's
  // step (those still held and not yet mixed).
  Step StepAt(int id, double tracked) const {
    const auto size = static_cast<std::int64_t>(ring_.size());
    const std::int64_t oldest = std::max<std::int64_t>(mixHead_, pushed_ - size);
    const std::int64_t from =
        std::max<std::int64_t>(oldest, std::llround((tracked - kStepLookBeforeSeconds) * rate_));
    const std::int64_t to =
        std::min<std::int64_t>(pushed_, std::llround((tracked + kStepLookAfterSeconds) * rate_));
    const double oldHz = tracker_.SmoothHzAt(id, tracked - kBesideStepSeconds, smoothSeconds_);
    const double newHz = tracker_.SmoothHzAt(id, tracked + kBesideStepSeconds, smoothSeconds_);
    if (to <= from) return {tracked, tracked, newHz - oldHz, 0.0};
    std::vector<std::complex<float>> window(static_cast<std::size_t>(to - from));
    for (std::int64_t n = from; n < to; ++n)
      window[static_cast<std::size_t>(n - from)] = ring_[static_cast<std::size_t>(n % size)];
    const PlacedStep placed = PlaceStep(window.data(), window.size(), rate_, oldHz, newHz);
    return {tracked, static_cast<double>(from + static_cast<std::int64_t>(placed.at)) / rate_,
            newHz - oldHz, placed.turn};
  }

  // The channel's new samples: held, watched for the header, and to its decoder when one is
  // open. A keyed channel's decoder opens once the watch sees what may be a header and closes
  // when it has seen none for a while and the decoder gave no frame; a carrier is never read.
  void Read(int id, Channel& channel) {
    channel.keying.Add(channel.clean, channel.noise);
    for (const auto& z : channel.out)
      channel.held[static_cast<std::size_t>(channel.samples++) % channel.held.size()] = z;
    channel.watch.Add(channel.out);
    if (channel.inner)
      Feed(id, channel, channel.out,
           channel.samples - static_cast<std::int64_t>(channel.out.size()));
    // A carrier is not watched, nor a channel whose decoder gave a frame (it stays open).
    // Nor one holding nothing over the noise: its "keying" is noise's own rise and fall, and
    // the watch would see headers in it now and then.
    const bool watched =
        (!channel.keying.Known() || (!channel.steady && !channel.quiet)) && framed_.count(id) == 0;
    const bool heard = watched && channel.watch.Heard();
    if (!watched) channel.watch.Pass();
    if (heard) channel.lastHeard = channel.samples;
    if (!channel.keying.Known()) return;
    if (channel.samples >= channel.nextVerdict) {
      channel.steady = channel.keying.Steady();
      channel.quiet = channel.keying.Quiet();
      channel.nextVerdict = channel.samples + std::llround(kVerdictSeconds * channel.mixer.Rate());
    }
    if (channel.steady) {
      if (channel.inner) Close(id, channel);
      return;
    }
    if (heard && !channel.inner && channel.samples >= channel.restUntil) OpenHeld(id, channel);
    if (!channel.inner || framed_.count(id) != 0) return;
    const double rate = channel.mixer.Rate();
    const auto idle = static_cast<std::int64_t>(kIdleSeconds * rate);
    if (channel.inner->HeadersFound() >= kVainHeaders) {
      // Let go without deciding what is left: the last header's frame has only begun, and a
      // frame cut short here is none the channel's keying was going to give.
      channel.restUntil = channel.samples + static_cast<std::int64_t>(kRestSeconds * rate);
      channel.inner.reset();
    } else if (channel.samples - channel.lastHeard > idle) {
      Close(id, channel);
    }
  }

  // A decoder for the channel, given the samples held first.
  void OpenHeld(int id, Channel& channel) {
    const auto size = static_cast<std::int64_t>(channel.held.size());
    const auto lag = static_cast<std::int64_t>(kRestLookBackSeconds * channel.mixer.Rate());
    const std::int64_t from =
        std::min(channel.samples,
                 std::max<std::int64_t>({0, channel.samples - size, channel.restUntil - lag}));
    std::vector<std::complex<float>> held;
    held.reserve(static_cast<std::size_t>(channel.samples - from));
    for (std::int64_t n = from; n < channel.samples; ++n)
      held.push_back(channel.held[static_cast<std::size_t>(n % size)]);
    // A decoder closed earlier on this channel gave no frame; its chatter from where this one
    // starts would come twice.
    const double start = channel.firstSeconds + static_cast<double>(from) / channel.mixer.Rate();
    std::erase_if(pending_, [&](const Pending& p) {
      return p.channel == id && !p.line.frame && p.line.seconds >= start;
    });
    Open(id, channel, from);
    Feed(id, channel, held, from);
  }

  void Open(int id, Channel& channel, std::int64_t fromSample) {
    DecoderOptions options;
    options.toneHz = channel.audio.ToneHz();
    options.wpm = options_.wpm;
    const double start =
        channel.firstSeconds + static_cast<double>(fromSample) / channel.mixer.Rate();
    channel.inner = std::make_unique<BeaconAudioDecoder>(
        channel.audio.SampleRate(), options, [this, id, start](const DecodedLine& line) {
          DecodedLine shifted = line;
          shifted.seconds += start;
          if (line.frame) {
            framed_.insert(id);
            lead_ = id;
          }
          pending_.push_back({std::move(shifted), id});
        });
  }

  // The channel's samples from its sample `first` on to its decoder, which is told where the
  // signal stepped among them (the channel's frequency jumped there).
  void Feed(int id, Channel& channel, const std::vector<std::complex<float>>& samples,
            std::int64_t first) {
    if (samples.empty()) return;
    const auto end = first + static_cast<std::int64_t>(samples.size());
    std::int64_t done = first;
    if (const auto it = steps_.find(id); it != steps_.end())
      for (const Step& step : it->second) {
        const std::int64_t at =
            std::llround((step.at - channel.firstSeconds) * channel.mixer.Rate());
        if (at < done || at >= end) continue;
        Convert(channel, samples, done - first, at - first);
        channel.inner->ToneStepped(step.byHz);
        done = at;
      }
    Convert(channel, samples, done - first, end - first);
  }

  void Convert(Channel& channel, const std::vector<std::complex<float>>& samples, std::int64_t from,
               std::int64_t to) {
    if (to <= from) return;
    channel.audioOut.clear();
    channel.audio.Convert(samples.data() + from, static_cast<std::size_t>(to - from),
                          channel.audioOut);
    channel.inner->Push(channel.audioOut.data(), channel.audioOut.size());
  }

  // A channel's decoder closes, or the channel ends (`ending`): then a short one never told
  // keyed or steady is read all the same, and so is a keyed one whose watch sees a header in
  // its last keying, or that is no longer than what is held (the watch may not have measured
  // its speed yet; a decoder reads it whole). A carrier gives no frames, nor does a channel
  // whose last seconds held nothing over the noise.
  void Close(int id, Channel& channel, bool ending = false) {
    const bool whole = channel.samples <= static_cast<std::int64_t>(channel.held.size());
    if (ending && !channel.inner && channel.samples > 0 && channel.samples >= channel.restUntil &&
        !channel.keying.Quiet() &&
        (!channel.keying.Known() || (!channel.steady && (whole || channel.watch.Heard(true)))))
      OpenHeld(id, channel);
    if (!channel.inner) return;
    if (id == lead_) leadHz_ = tracker_.Find(id) != nullptr ? tracker_.Find(id)->hz : leadHz_;
    channel.inner->Finish();
    channel.inner.reset();
  }

  // Gives out the lines that no decoder can still precede, in time order.
  void Release(bool all) {
    if (pending_.empty()) return;
    const double until = static_cast<double>(mixHead_) / rate_ - kReleaseSeconds;
    std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
      return a.line.seconds < b.line.seconds;
    });
    std::size_t done = 0;
    for (; done < pending_.size(); ++done) {
      Pending& p = pending_[done];
      if (!all && p.line.seconds >= until) break;
      if (!p.line.frame) {
        if (framed_.count(p.channel) != 0) sink_(p.line);
        continue;
      }
      bool twice = false;
      for (const DecodedLine& given : given_) twice = twice || SameFrame(given, p.line);
      // Heard twice and not given yet: the surer one goes out, the first of equals.
      for (std::size_t j = done + 1; j < pending_.size() && !twice; ++j) {
        const Pending& q = pending_[j];
        if (q.line.frame && q.channel != p.channel && SameFrame(q.line, p.line))
          twice = Doubts(q.line) < Doubts(p.line);
      }
      if (twice) continue;
      sink_(p.line);
      given_.push_back(p.line);
      while (!given_.empty() && given_.front().seconds < p.line.seconds - 2 * kSameFrameSeconds)
        given_.pop_front();
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
  }

  double rate_;
  PassbandOptions options_;
  LineSink sink_;
  PassbandSpectrum spectrum_;
  CandidateTracker tracker_;
  // Buffers reused from call to call.
  std::vector<std::complex<float>> real_, chunk_;
  std::vector<std::complex<float>> ring_;
  std::int64_t pushed_ = 0;
  std::int64_t mixHead_ = 0;
  std::int64_t delaySamples_ = 0;
  double smoothSeconds_ = 0;
  std::map<int, Channel> channels_;
  std::vector<Pending> pending_;
  std::deque<DecodedLine> given_;
  std::set<int> framed_;
  std::map<int, std::vector<Step>> steps_;  // per candidate, in time order
  int lead_ = 0;
  double leadHz_ = 0;
  bool finished_ = false;
};

PassbandDecoder::PassbandDecoder(double sampleRate, PassbandOptions options, LineSink sink)
    : impl_(std::make_unique<Impl>(sampleRate, options, std::move(sink))) {}
PassbandDecoder::~PassbandDecoder() = default;
void PassbandDecoder::Push(const float* samples, std::size_t count) {
  impl_->PushReal(samples, count);
}
void PassbandDecoder::PushIq(const std::complex<float>* samples, std::size_t count) {
  impl_->Push(samples, count);
}
void PassbandDecoder::Finish() { impl_->Finish(); }
double PassbandDecoder::ToneHz() const { return impl_->ToneHz(); }
double PassbandDecoder::Wpm() const { return impl_->Wpm(); }
std::optional<double> PassbandDecoder::SnrDb() const { return impl_->SnrDb(); }
std::size_t PassbandDecoder::Signals() const { return impl_->Signals(); }
std::size_t PassbandDecoder::KeyedSignals() const { return impl_->KeyedSignals(); }
std::size_t PassbandDecoder::ReadSignals() const { return impl_->ReadSignals(); }

}  // namespace kirav::audio
