#pragma once
// Follows a text file that another program keeps writing, such as a CW decoder's log: each
// Poll reads what was added since the last one. A file that became shorter (truncated) or
// was replaced by another file of the same name is read again from its start; a file that
// disappears is told once, and read from its start when it comes back. A file truncated and
// written again between two polls may be as long as before or longer, so besides its size
// and identity each poll checks that the file still opens with the bytes read first and
// still holds the bytes read last where they were: if not, it was rewritten, and is read
// again from its start.
#include <cstddef>
#include <string>
#include <string_view>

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
  void StartOver();
  // False when the bytes read before no longer stand where they were read.
  bool StillHoldsWhatWasRead();
  // Keeps the first and the last bytes read, to be checked at the next polls.
  void NoteRead(std::string_view text);

  std::string path_;
  int fd_ = -1;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
  unsigned long long offset_ = 0;
  bool started_ = false;
  bool vanished_ = false;
  bool startOver_ = true;
  // The file's first bytes and the bytes just before offset_, as they were read (up to
  // kMarkBytes each).
  std::string head_;
  std::string tail_;

  // Enough to tell two decoder logs apart by their first or last line, small enough to be read
  // again at every poll.
  static constexpr std::size_t kMarkBytes = 64;
};

}  // namespace kirav
