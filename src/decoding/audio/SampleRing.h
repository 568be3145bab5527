#pragma once
// A bounded buffer of samples between one thread that writes and one that reads, without
// locks. When it is full, what does not fit is dropped and counted: the writer (a sound
// input's thread) never waits.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kirav::audio {

class SampleRing {
 public:
  explicit SampleRing(std::size_t capacity);

  // Writer: stores what fits, counts the rest as dropped; returns how many were stored.
  std::size_t Write(const float* samples, std::size_t count);
  // Reader: up to `count` samples, oldest first; returns how many.
  std::size_t Read(float* samples, std::size_t count);

  std::size_t Capacity() const { return buffer_.size(); }
  // Samples stored since it was made.
  std::uint64_t Written() const { return written_.load(std::memory_order_acquire); }
  // Samples dropped because the buffer was full, since it was made.
  std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  std::vector<float> buffer_;
  std::atomic<std::uint64_t> written_{0}, read_{0}, dropped_{0};
};

}  // namespace kirav::audio
