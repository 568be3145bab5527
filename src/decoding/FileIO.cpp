/*
 * Reads whole inputs within a byte bound. ReadRegularFile stats the name and refuses anything but
 * a regular file before opening it. It opens without blocking, checks the descriptor again with
 * fstat and rejects by declared size. Then it reads through ReadDescriptorToEnd into ReadToEnd,
 * which asks for at most limit + 1 bytes so growth past the bound is seen. WriteAllToDescriptor
 * repeats write until every byte has gone out or a write fails.
 */
#include "decoding/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kirav {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kMegabyte = 1024 * 1024;

std::string NotRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return "It is a folder, not a file.";
  if (S_ISFIFO(mode)) return "It is a named pipe, not a regular file.";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "It is a device, not a regular file.";
  if (S_ISSOCK(mode)) return "It is a socket, not a regular file.";
  return "It is not a regular file.";
}

// Closes the descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

ReadOutcome ReadToEnd(const ReadChunk& read, std::size_t limit, std::string& out) {
  for (;;) {
    // Checked at the top of each pass, so a pass that brought out to limit + 1 ends here on the
    // next one. out may also come in already holding bytes, which count against the limit.
    if (out.size() > limit) return {ReadOutcome::End::kTooLarge, 0};
    // With limit 100 and 90 bytes held, at most 11 are asked for; if all 11 come, out holds 101
    // and the next pass reports kTooLarge.
    const std::size_t wanted = std::min(kChunk, limit + 1 - out.size());
    const std::size_t before = out.size();
    out.resize(before + wanted);
    long got;
    do {
      // Cleared so a reader that returns a negative count without setting errno is reported as
      // EIO.
      errno = 0;
      got = read(out.data() + before, wanted);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      const int error = errno != 0 ? errno : EIO;
      out.resize(before);
      return {ReadOutcome::End::kFailed, error};
    }
    // The count is clamped to what was asked, so a reader reporting more cannot make out claim
    // bytes never written.
    out.resize(before + static_cast<std::size_t>(std::min<long>(got, static_cast<long>(wanted))));
    if (got == 0) return {};
  }
}

ReadOutcome ReadDescriptorToEnd(int fd, std::size_t limit, std::string& out) {
  // A regular file's size is known: room for all of it at once, not twice as much.
  struct stat status {};
  // The reservation is capped at limit, so a large declared size never reserves more than the
  // bound allows. Pipes and empty files get none and grow as they are read.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    out.reserve(out.size() + std::min(static_cast<std::size_t>(status.st_size), limit) + 1);
  }
  return ReadToEnd([fd](char* buffer, std::size_t size) { return ::read(fd, buffer, size); }, limit,
                   out);
}

std::string TooLargeReason(std::size_t limit) {
  // A limit of 16777216 gives "16 MB"; 1500000 is not whole megabytes and is told in bytes.
  if (limit >= kMegabyte && limit % kMegabyte == 0) {
    return "The file is larger than " + std::to_string(limit / kMegabyte) + " MB.";
  }
  return "The file is larger than " + std::to_string(limit) + " bytes.";
}

FileContent ReadRegularFile(const std::filesystem::path& path, std::size_t limit) {
  FileContent content;
  // missing is set only for ENOENT; every other error leaves it false.
  const auto fail = [&content](int error) {
    content.missing = error == ENOENT;
    content.reason = std::strerror(error);
    return std::move(content);
  };
  struct stat status {};
  // Looked at before it is opened: opening a named pipe or a device could wait or act.
  if (::stat(path.c_str(), &status) != 0) return fail(errno);
  if (!S_ISREG(status.st_mode)) {
    content.reason = NotRegularReason(status.st_mode);
    return content;
  }
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return fail(errno);
  // The name may have been given to something else in between.
  if (::fstat(file.get(), &status) != 0) return fail(errno);
  if (!S_ISREG(status.st_mode)) {
    content.reason = NotRegularReason(status.st_mode);
    return content;
  }
  // Files reporting size 0 are still read; the bound is then enforced only by ReadToEnd.
  if (status.st_size > 0 && static_cast<std::size_t>(status.st_size) > limit) {
    content.reason = TooLargeReason(limit);
    return content;
  }
  // The file may grow while it is read: the bound holds for what is read, too.
  const ReadOutcome outcome = ReadDescriptorToEnd(file.get(), limit, content.bytes);
  // On failure or excess the bytes are cleared, so content that is not ok carries no partial data.
  if (outcome.end == ReadOutcome::End::kFailed) {
    content.bytes.clear();
    return fail(outcome.error);
  }
  if (outcome.end == ReadOutcome::End::kTooLarge) {
    content.bytes.clear();
    content.reason = TooLargeReason(limit);
    return content;
  }
  content.ok = true;
  return content;
}

// Empty data returns 0 at once. A short write moves past the bytes written and writes the rest;
// EINTR is tried again.
int WriteAllToDescriptor(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace kirav
