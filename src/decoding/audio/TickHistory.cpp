#include "decoding/audio/TickHistory.h"

namespace kirav::audio {
namespace {

// Ticks freed at the least before the buffers' front is erased: a minute of them.
constexpr std::int64_t kLeastDrop = static_cast<std::int64_t>(60 / kTickSeconds);

}  // namespace

TickHistory::TickHistory() {
  prefixEnergy_.push_back(0);
  prefixSum_.push_back(0);
}

void TickHistory::Add(Complex z, double mixerPhase) {
  ticks_.push_back(std::complex<float>(z));
  phase_.push_back(mixerPhase);
  prefixSum_.push_back(prefixSum_.back() + z);
  // The keying envelope: energy of the coherent sum over the last few ticks.
  const std::size_t n = ticks_.size();
  const Complex narrow = n >= kNarrowTicks ? prefixSum_[n] - prefixSum_[n - kNarrowTicks]
                                           : prefixSum_[n] - prefixSum_[0];
  prefixEnergy_.push_back(prefixEnergy_.back() + std::norm(narrow) / kNarrowTicks);
}

bool TickHistory::DropBefore(std::int64_t from) {
  const std::int64_t drop = from - base_;
  if (drop < kLeastDrop) return false;
  const auto d = static_cast<long>(drop);
  ticks_.erase(ticks_.begin(), ticks_.begin() + d);
  phase_.erase(phase_.begin(), phase_.begin() + d);
  prefixSum_.erase(prefixSum_.begin(), prefixSum_.begin() + d);
  prefixEnergy_.erase(prefixEnergy_.begin(), prefixEnergy_.begin() + d);
  base_ = from;
  return true;
}

}  // namespace kirav::audio
