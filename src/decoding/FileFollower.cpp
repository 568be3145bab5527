/*
 * Follows a file that keeps growing by polling it. Each Poll stats the name, reopens when its
 * device or inode changed, and starts over when the file shrank or no longer holds its remembered
 * bytes. It then preads up to maxBytes from offset_. NoteRead keeps up to kMarkBytes of the first
 * bytes and of the bytes just before offset_, and StillHoldsWhatWasRead compares them with the
 * file at the next poll. Open and StartOver both reset offset_ and the marks, so that poll reports
 * kStartedOver.
 */
#include "decoding/FileFollower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kirav {

FileFollower::FileFollower(std::string path) : path_(std::move(path)) {}

FileFollower::~FileFollower() { Close(); }

// Leaving fd_ at -1 makes the next Poll treat the name as replaced and open it again; calling this
// twice is harmless.
void FileFollower::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// A successful open always ends in StartOver, so the poll that opened the file reports
// kStartedOver. The recorded device and inode let later polls tell a replaced file.
bool FileFollower::Open(std::string& error) {
  Close();
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    Close();
    return false;
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  StartOver();
  return true;
}

void FileFollower::StartOver() {
  offset_ = 0;
  startOver_ = true;
  head_.clear();
  tail_.clear();
}

namespace {

// Whether the file holds `expected` at `offset`; a read that fails tells nothing, so it counts
// as held (the next read says what is wrong).
bool Holds(int fd, unsigned long long offset, std::string_view expected) {
  // A file now shorter than the mark gives got < size, so the comparison fails: a head of "ABC"
  // against a file holding only "AB" is not held. An empty mark reads nothing and is always held.
  std::string found(expected.size(), '\0');
  std::size_t got = 0;
  while (got < found.size()) {
    const ssize_t n =
        ::pread(fd, found.data() + got, found.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return true;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return std::string_view(found).substr(0, got) == expected;
}

}  // namespace

bool FileFollower::StillHoldsWhatWasRead() {
  // The tail ends at offset_, so it is checked from offset_ - tail_.size(): with offset_ 1000 and
  // a full 64-byte tail, bytes 936 to 999.
  return Holds(fd_, 0, head_) && Holds(fd_, offset_ - tail_.size(), tail_);
}

void FileFollower::NoteRead(std::string_view text) {
  // The head fills across polls until it holds 64 bytes: a first read of 10 bytes and a second of
  // 100 give it 10, then 54 more.
  if (head_.size() < kMarkBytes) head_ += text.substr(0, kMarkBytes - head_.size());
  // A read of 64 bytes or more replaces the tail; a shorter one is appended and the front trimmed,
  // so the tail keeps the last 64 bytes.
  if (text.size() >= kMarkBytes) {
    tail_.assign(text.substr(text.size() - kMarkBytes));
  } else {
    tail_ += text;
    if (tail_.size() > kMarkBytes) tail_.erase(0, tail_.size() - kMarkBytes);
  }
}

FollowStep FileFollower::Poll(std::size_t maxBytes) {
  FollowStep step;
  struct stat st {};
  const bool first = !started_;
  started_ = true;
  if (::stat(path_.c_str(), &st) != 0) {
    // A missing file only counts as vanished after an earlier poll. vanished_ stays set until a
    // reopen clears it, so later polls return kNothing. Closing makes the file's return count as a
    // replacement.
    if (!first && (errno == ENOENT || errno == ENOTDIR)) {
      Close();
      if (!vanished_) {
        vanished_ = true;
        step.kind = FollowStep::Kind::kVanished;
      }
      return step;
    }
    step.kind = FollowStep::Kind::kCannotRead;
    step.error = std::strerror(errno);
    return step;
  }
  // Opened at the first poll, again when the name now stands for another file (replaced, or
  // made again after it vanished), and from the start when it became shorter.
  const bool replaced = fd_ < 0 || static_cast<unsigned long long>(st.st_dev) != device_ ||
                        static_cast<unsigned long long>(st.st_ino) != inode_;
  if (replaced) {
    std::string error;
    if (!Open(error)) {
      step.kind = FollowStep::Kind::kCannotRead;
      step.error = error;
      return step;
    }
    vanished_ = false;
  } else if (static_cast<unsigned long long>(st.st_size) < offset_ || !StillHoldsWhatWasRead()) {
    StartOver();
  }
  std::string text;
  std::size_t want = 0;
  // With a 3 MiB file, offset_ 0 and the default chunk, 1 MiB is read now and the rest at later
  // polls.
  if (static_cast<unsigned long long>(st.st_size) > offset_) {
    want = static_cast<std::size_t>(std::min<unsigned long long>(
        maxBytes, static_cast<unsigned long long>(st.st_size) - offset_));
  }
  text.resize(want);
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n =
        ::pread(fd_, text.data() + got, want - got, static_cast<off_t>(offset_ + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      step.kind = FollowStep::Kind::kCannotRead;
      step.error = std::strerror(errno);
      return step;
    }
    // A zero read means the file ended sooner than stat said; what was got is kept.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  offset_ += got;
  NoteRead(text);
  // kStartedOver is reported even when nothing was read, such as for an empty file, so the reader
  // drops any text it held.
  if (startOver_) {
    startOver_ = false;
    step.kind = FollowStep::Kind::kStartedOver;
  } else if (got > 0) {
    step.kind = FollowStep::Kind::kAppended;
  }
  step.text = std::move(text);
  return step;
}

}  // namespace kirav
