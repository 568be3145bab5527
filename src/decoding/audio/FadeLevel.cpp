#include "decoding/audio/FadeLevel.h"

#include <algorithm>
#include <cmath>

namespace kirav::audio {
namespace {

// The elements' level is taken where it is under this share of the window's: half, 3 dB, more
// than noise moves a level measured on several elements at the weakest keying read (0 dB),
// while a null of 10 dB and more is well below it.
constexpr double kFadeShare = 0.5;
// And under this share of the elements' own level about it, within the window's reach: a
// quarter, 6 dB, deeper than noise digs a level measured on a few elements at +3 dB (a
// fade's bottom at +3 dB shows dips of 3 dB and more from noise alone, where weighing the
// slots by them reads a 5 as a B), shallower than a spin null of 10 dB.
constexpr double kNullShare = 0.25;

}  // namespace

std::vector<double> LevelAlongElements(std::span<const ElementPower> elements, double noisePerTick,
                                       double unitTicks, std::size_t units) {
  std::vector<double> level(units, -1);
  std::vector<double> sum(units, 0), weight(units, 0);
  for (const ElementPower& e : elements) {
    if (e.ticks <= 0) continue;
    // Keyed amplitude per tick: the sum's power less the noise's, over the ticks squared, is
    // its square. Amplitudes are averaged, not powers: on the slope into a null the power's
    // mean stands above the amplitude's square and weighs the slots as if keyed louder.
    const double amplitude = std::sqrt(std::max(0.0, e.power - noisePerTick * e.ticks)) / e.ticks;
    const double centre = e.start + e.length / 2;
    const auto from = static_cast<std::ptrdiff_t>(std::ceil(centre - kFadeLevelReach));
    const auto to = static_cast<std::ptrdiff_t>(std::floor(centre + kFadeLevelReach));
    for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, from);
         k <= to && k < static_cast<std::ptrdiff_t>(units); ++k) {
      // Unit k's middle.
      const double w =
          e.length * (1 - std::abs(static_cast<double>(k) + 0.5 - centre) / kFadeLevelReach);
      if (w <= 0) continue;
      sum[static_cast<std::size_t>(k)] += w * amplitude;
      weight[static_cast<std::size_t>(k)] += w;
    }
  }
  for (std::size_t k = 0; k < units; ++k)
    if (weight[k] > 0) {
      const double amplitude = sum[k] / weight[k];
      level[k] = amplitude * amplitude * unitTicks;
    }
  return level;
}

bool FollowFade(std::vector<double>& window, std::span<const double> alongElements,
                std::size_t reach) {
  const std::size_t units = std::min(window.size(), alongElements.size());
  bool changed = false;
  for (std::size_t k = 0; k < units; ++k) {
    const double here = alongElements[k];
    if (here < 0 || here >= kFadeShare * window[k]) continue;
    // A null: the elements about it, within the window's reach, stand far above it. A slow
    // fade, which the window follows, shows none (there the elements' level stands below the
    // window's only as far as the noise takes it at weak keying).
    double around = 0;
    for (std::size_t j = k >= reach ? k - reach : 0; j < std::min(units, k + reach + 1); ++j)
      around = std::max(around, alongElements[j]);
    if (here >= kNullShare * around) continue;
    window[k] = here;
    changed = true;
  }
  return changed;
}

}  // namespace kirav::audio
