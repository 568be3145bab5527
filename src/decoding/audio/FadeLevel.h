#pragma once
// The keyed level along a frame, following a fade: measured on the elements a decision keyed
// rather than over a window of slots, so that it sinks with the signal into a null and rises
// with it after.
#include <cstddef>
#include <span>
#include <vector>

namespace kirav::audio {

// A keyed element as heard: its place and length in units from the frame's header, and the
// power of its coherent sum over its ticks.
struct ElementPower {
  double start = 0, length = 0;
  double power = 0;  // |sum|^2
  double ticks = 0;
};

// Per unit of `units`: the keyed power per tick, times `unitTicks`, of the elements around it
// (the noise's part, `noisePerTick` a tick, taken out), each weighted by its length and by its
// nearness (falling linearly to nothing at kFadeLevelReach units). Negative where no element
// lies within reach.
std::vector<double> LevelAlongElements(std::span<const ElementPower> elements, double noisePerTick,
                                       double unitTicks, std::size_t units);

// The units of reach about a place: a few elements each side, short beside the fastest fades a
// pass sees (a spin null of 20 dB, every 4 s, rises to half the peak's amplitude within a
// second, 12 units at 15 WPM).
inline constexpr double kFadeLevelReach = 6;

// The level a frame's slots are weighed by: the window's (`window`, the mean of the strongest
// slots within `reach` units of each unit), or where the elements show a null the window is
// too long to follow (their level far below both the window's and their own about it), theirs.
// Tells whether any unit changed.
bool FollowFade(std::vector<double>& window, std::span<const double> alongElements,
                std::size_t reach);

}  // namespace kirav::audio
