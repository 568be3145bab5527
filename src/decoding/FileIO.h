#pragma once
// Reading input whole, within a size bound, and writing output whole, with every error told.
//
// Two ways in: the command-line decoder reads whatever it is given (files, pipes, standard
// input) as `cat` does; the window reads only regular files, opened without blocking, so a
// named pipe or a device given as a file name can never stall it.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kirav {

// How a read to the end came out.
struct ReadOutcome {
  enum class End { kComplete, kTooLarge, kFailed };
  End end = End::kComplete;
  int error = 0;  // errno of the failed read

  bool Complete() const { return end == End::kComplete; }
};

// One read: fills at most `size` bytes of `buffer`; returns the count, 0 at the end, or -1
// with errno set. A read interrupted by a signal (EINTR) is tried again.
using ReadChunk = std::function<long(char* buffer, std::size_t size)>;

// Appends everything `read` gives to `out`, until the end, a read error or more than `limit`
// bytes in `out` (then `out` holds at most limit + 1 bytes and the end is kTooLarge).
ReadOutcome ReadToEnd(const ReadChunk& read, std::size_t limit, std::string& out);
// The same from an open file descriptor.
ReadOutcome ReadDescriptorToEnd(int fd, std::size_t limit, std::string& out);

// A regular file's bytes, or why it cannot be had.
struct FileContent {
  bool ok = false;
  bool missing = false;  // no file of that name (ok is false)
  std::string bytes;
  std::string reason;  // a sentence for the operator, when not ok
};

// Reads a regular file of at most `limit` bytes. Anything else (a folder, a named pipe, a
// device, a socket) is refused without waiting for it.
FileContent ReadRegularFile(const std::filesystem::path& path, std::size_t limit);

// "The file is larger than 16 MB." for a limit of 16 MiB.
std::string TooLargeReason(std::size_t limit);

// Writes all of `data` to the descriptor; 0, or the errno of the write that failed.
int WriteAllToDescriptor(int fd, std::string_view data);

}  // namespace kirav
