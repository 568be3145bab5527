/*
 * UnansweredPipe creates a FIFO and starts a watchdog thread. Once the patience has run out, the
 * thread keeps opening the pipe for writing without blocking, which releases any reader stuck in
 * open(). The destructor stops the thread and joins it. FullDisk lowers only the soft file-size
 * limit and ignores SIGXFSZ, so an oversized write fails instead of ending the process. It
 * restores both when destroyed.
 */
#include "FileFaults.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace kirav::test {

UnansweredPipe::UnansweredPipe(std::filesystem::path path, int patience) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  watchdog_ = std::thread([this, patience] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(patience);
    while (!done_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (std::chrono::steady_clock::now() < end) continue;
      // Succeeds only while a reader waits.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        // Recorded so that NeededRescue reports that a reader had to be released.
        rescued_ = true;
        ::close(fd);
      }
    }
  });
}

UnansweredPipe::~UnansweredPipe() {
  done_ = true;
  watchdog_.join();
}

FullDisk::FullDisk(rlim_t bytes) {
  if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) throw std::runtime_error("getrlimit failed");
  savedHandler_ = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved_;
  small.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("setrlimit failed");
}

FullDisk::~FullDisk() {
  ::setrlimit(RLIMIT_FSIZE, &saved_);
  ::signal(SIGXFSZ, savedHandler_);
}

}  // namespace kirav::test
