#pragma once
// Files that misbehave, for the tests of reading and writing: a named pipe that nobody
// writes to, and a disk that is full for the whole process.
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace kirav::test {

// A named pipe at `path`. Once `patience` seconds have passed, any reader waiting in open()
// gets a writer that writes nothing and goes, so that the reader sees an empty file and the
// test can fail instead of hanging; `NeededRescue()` then says so.
class UnansweredPipe {
 public:
  explicit UnansweredPipe(std::filesystem::path path, int patience = 10);
  ~UnansweredPipe();
  UnansweredPipe(const UnansweredPipe&) = delete;
  UnansweredPipe& operator=(const UnansweredPipe&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool NeededRescue() const { return rescued_; }

 private:
  std::filesystem::path path_;
  std::atomic<bool> done_{false};
  std::atomic<bool> rescued_{false};
  std::thread watchdog_;
};

// While it lives, no file of this process (and of the programs it starts) may grow past
// `bytes`: a longer write fails with EFBIG, as on a full disk, for root as well.
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes);
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit saved_{};
  void (*savedHandler_)(int) = nullptr;
};

}  // namespace kirav::test
