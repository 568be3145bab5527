/*
 * Counts of samples written and read only grow; their difference is what is stored, and a count
 * modulo the capacity gives its slot. Each side copies before a release store of its own count and
 * acquire-loads the other's, so neither touches slots the other is still using.
 */
#include "decoding/audio/SampleRing.h"

#include <algorithm>

namespace kirav::audio {

// At least one slot, so the modulo below never divides by zero.
SampleRing::SampleRing(std::size_t capacity) : buffer_(std::max<std::size_t>(1, capacity)) {}

std::size_t SampleRing::Write(const float* samples, std::size_t count) {
  const std::uint64_t written = written_.load(std::memory_order_relaxed);
  const std::uint64_t read = read_.load(std::memory_order_acquire);
  // For example, capacity 4, written 10, read 7: three stored, room 1.
  const auto room = static_cast<std::size_t>(buffer_.size() - (written - read));
  const std::size_t stored = std::min(count, room);
  for (std::size_t i = 0; i < stored; ++i) buffer_[(written + i) % buffer_.size()] = samples[i];
  written_.store(written + stored, std::memory_order_release);
  if (stored < count) dropped_.fetch_add(count - stored, std::memory_order_relaxed);
  return stored;
}

std::size_t SampleRing::Read(float* samples, std::size_t count) {
  const std::uint64_t read = read_.load(std::memory_order_relaxed);
  const std::uint64_t written = written_.load(std::memory_order_acquire);
  const std::size_t taken = std::min(count, static_cast<std::size_t>(written - read));
  for (std::size_t i = 0; i < taken; ++i) samples[i] = buffer_[(read + i) % buffer_.size()];
  read_.store(read + taken, std::memory_order_release);
  return taken;
}

}  // namespace kirav::audio
