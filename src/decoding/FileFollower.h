#pragma once
// Follows a text file that another program keeps writing, such as a CW decoder's log: each
// Poll reads what was added since the last one. A file that became shorter (truncated) or
// was replaced by another file of the same name is read again from its start; a file that
// disappears is told once, and read from its start when it comes back.
#include <cstddef>
#include <string>

namespace kirav {

struct FollowStep {
  enum class Kind {
    kNothing,      // nothing arrived
    kAppended,     // `text` was added at the end
    kStartedOver,  // the file is read from its start: `text` is its beginning
    kVanished,     // the file is gone (told once)
    kCannotRead,   // `error` says why
  };
  Kind kind = Kind::kNothing;
  std::string text;
  std::string error;
};

class FileFollower {
 public:
  explicit FileFollower(std::string path);
  ~FileFollower();
  FileFollower(const FileFollower&) = delete;
  FileFollower& operator=(const FileFollower&) = delete;

  // Reads at most `maxBytes` of what arrived; the rest comes with the next polls. The first
  // poll starts over (the whole file, or its first `maxBytes`); a file missing then cannot be
  // read.
  FollowStep Poll(std::size_t maxBytes = kDefaultChunk);

  const std::string& Path() const { return path_; }

  static constexpr std::size_t kDefaultChunk = 1u << 20;

 private:
  bool Open(std::string& error);
  void Close();

  std::string path_;
  int fd_ = -1;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
  unsigned long long offset_ = 0;
  bool started_ = false;
  bool vanished_ = false;
  bool startOver_ = true;
};

}  // namespace kirav
