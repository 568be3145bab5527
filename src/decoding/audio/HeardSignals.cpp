#include "decoding/audio/HeardSignals.h"

#include <algorithm>
#include <cmath>

namespace kirav::audio {
namespace {

// What is shown needs no long history (the passband decoder keeps more, to fit a channel's
// frequency over seconds either side).
constexpr double kHistorySeconds = 8;
// A signal not heard for this long is gone from the list (the tracker keeps it longer, for
// the slowest keying's gaps and a fade).
constexpr double kShownSeconds = 5;
// A carrier's power over the floor stays within a dB or so from hop to hop; keying's swings by
// many (a window of the spectrum holds a few elements and gaps, more or fewer). Its spread in
// dB is averaged over about kSpreadSeconds, and told only after kTellSeconds heard.
constexpr double kSpreadSeconds = 2;
constexpr double kSteadySpreadDb = 2;
constexpr double kTellSeconds = 2;

TrackerSettings SettingsOf(const PassbandSpectrum& spectrum, double sampleRate) {
  TrackerSettings s;
  s.binHz = spectrum.BinHz();
  s.hopSeconds = spectrum.HopSeconds();
  s.bins = spectrum.Bins();
  s.lowestHz = kAudioLowestHz;
  s.highestHz = AudioHighestHz(sampleRate);
  s.fastestDriftHzPerSecond = kAudioDriftHzPerSecond;
  s.historySeconds = kHistorySeconds;
  return s;
}

}  // namespace

HeardSignals::HeardSignals(double sampleRate)
    : spectrum_(sampleRate, [this](double t, const std::vector<float>& p) { OnSpectrum(t, p); }),
      tracker_(SettingsOf(spectrum_, sampleRate)) {}

void HeardSignals::Push(const float* samples, std::size_t count) {
  block_.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    block_[i] = {std::isfinite(samples[i]) ? samples[i] : 0.0f, 0.0f};
  spectrum_.Push(block_.data(), count);
}

void HeardSignals::OnSpectrum(double seconds, const std::vector<float>& power) {
  tracker_.Update(seconds, power);
  now_ = seconds;
  const double alpha = std::min(1.0, spectrum_.HopSeconds() / kSpreadSeconds);
  std::map<int, Level> levels;
  for (const Candidate& c : tracker_.Candidates()) {
    const auto was = levels_.find(c.id);
    Level l = was != levels_.end() ? was->second : Level{};
    // A hop it was not heard in counts as its floor: keying's gaps.
    const double db = 10 * std::log10(std::max(1.0, c.lastHeard >= seconds ? c.level : 1.0));
    if (l.hops == 0) l.meanDb = db;
    const double deviation = db - l.meanDb;
    l.meanDb += alpha * deviation;
    l.spreadDb2 += alpha * (deviation * deviation - l.spreadDb2);
    ++l.hops;
    levels[c.id] = l;
  }
  levels_ = std::move(levels);
}

std::vector<HeardSignal> HeardSignals::Signals() const {
  std::vector<HeardSignal> out;
  for (const Candidate& c : tracker_.Candidates()) {
    if (!c.confirmed || now_ - c.lastHeard > kShownSeconds) continue;
    const auto level = levels_.find(c.id);
    const bool told =
        level != levels_.end() && level->second.hops * spectrum_.HopSeconds() >= kTellSeconds;
    out.push_back({c.hz, told && std::sqrt(level->second.spreadDb2) < kSteadySpreadDb});
  }
  std::sort(out.begin(), out.end(),
            [](const HeardSignal& a, const HeardSignal& b) { return a.hz < b.hz; });
  return out;
}

}  // namespace kirav::audio
