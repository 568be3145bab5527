#include "decoding/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "decoding/FileIO.h"

namespace kirav {
namespace {

constexpr mode_t kPermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr std::string_view kTemporaryEnding = ".tmp";

std::string TemporaryPrefix(const std::filesystem::path& path) {
  return "." + path.filename().string() + ".";
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  std::string name = TemporaryPrefix(path);
  name += std::to_string(::getpid());
  name += '.';
  name += std::to_string(counter++);
  name += kTemporaryEnding;
  return path.parent_path() / name;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The process id in a temporary name of this naming ("PID.N" between prefix and ending),
// or 0 when the name is not one.
pid_t WriterOf(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(kTemporaryEnding)) return 0;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kTemporaryEnding.size());
  const auto dot = name.find('.');
  if (dot == std::string_view::npos || !AllDigits(name.substr(0, dot)) ||
      !AllDigits(name.substr(dot + 1))) {
    return 0;
  }
  long long pid = 0;
  const auto digits = name.substr(0, dot);
  if (std::from_chars(digits.data(), digits.data() + digits.size(), pid).ec != std::errc() ||
      pid <= 0 || pid > 0x7fffffff) {
    return 0;
  }
  return static_cast<pid_t>(pid);
}

// Removes temporary files of `path` whose writer has ended; once per path and run, as only
// a run that was killed leaves them.
void RemoveStaleTemporaries(const std::filesystem::path& path) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> cleaned;
  {
    const std::lock_guard lock(mutex);
    if (!cleaned.insert(path).second) return;
  }
  const std::string prefix = TemporaryPrefix(path);
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const pid_t writer = WriterOf(name, prefix);
    if (writer == 0 || writer == ::getpid()) continue;
    // A writer that still runs may be writing it now.
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove(entry->path(), ignored);
  }
}

AtomicWriteOutcome Failure(std::string reason) { return {false, std::move(reason)}; }
AtomicWriteOutcome Failure(int error) { return {false, std::strerror(error)}; }

}  // namespace

AtomicWriteOutcome WriteFileAtomically(const std::filesystem::path& path,
                                       std::initializer_list<std::string_view> pieces,
                                       AtomicWriteOptions options) {
  // What stands at `path` now decides what may be done and which rights the new file gets.
  mode_t mode = 0666;  // a new file: as the umask allows
  struct stat target {};
  if (::lstat(path.c_str(), &target) == 0) {
    if (S_ISREG(target.st_mode)) {
      // Judged by the bits themselves as well, so that a read-only file stays so for root.
      if ((target.st_mode & kWriteBits) == 0 ||
          (::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM))) {
        return Failure("The file is read-only.");
      }
      if (target.st_nlink > 1) {
        return Failure("The file has other names (hard links); it is left as it is.");
      }
      mode = target.st_mode & kPermissionBits;
    } else if (S_ISDIR(target.st_mode)) {
      return Failure("It is a folder, not a file.");
    } else if (!S_ISLNK(target.st_mode)) {
      return Failure("It is not a regular file.");
    }
  } else if (errno != ENOENT) {
    return Failure(errno);
  }

  RemoveStaleTemporaries(path);
  const std::filesystem::path temporary = TemporaryBeside(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        S_ISREG(target.st_mode) ? S_IRUSR | S_IWUSR : mode);
  if (fd < 0) return Failure(errno);
  int error = 0;
  if (S_ISREG(target.st_mode) && ::fchmod(fd, mode) != 0) error = errno;
  for (std::string_view piece : pieces) {
    if (error == 0) error = WriteAllToDescriptor(fd, piece);
  }
  if (error == 0 && options.syncToDisk && ::fsync(fd) != 0) error = errno;
  // Some file systems tell of a failed write only when the file is closed.
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return Failure(error);
  }
  return {true, {}};
}

}  // namespace kirav
