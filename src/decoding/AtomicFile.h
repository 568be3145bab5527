#pragma once
// Replacing a file so that readers see either the old content or the whole new one.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kirav {

struct AtomicWriteOptions {
  // Waits until the new content is on the disk before it takes the file's name: for files
  // whose loss costs more than the wait (a picture whose source is deleted next).
  bool syncToDisk = false;
};

struct AtomicWriteOutcome {
  bool ok = false;
  std::string reason;  // a sentence for the operator, when not ok

  explicit operator bool() const { return ok; }
};

// Writes the pieces, in order, to a new file beside `path` (named ".NAME.PID.N.tmp"), then
// renames it over `path`. The new file keeps the permission bits of the one it replaces.
// Refused, with nothing written: a read-only file; a file with other hard links (replacing it
// would part it from them, and writing into it in place could leave it half written); a name
// taken by anything but a regular file or a symbolic link. A symbolic link at `path` is
// replaced itself; the file it points to is never written. On any failure the temporary file
// is removed, `path` is left as it was, and the reason is returned. The first write to a
// path in a run also removes temporary files of that naming left beside it by runs that
// ended before they could finish.
AtomicWriteOutcome WriteFileAtomically(const std::filesystem::path& path,
                                       std::initializer_list<std::string_view> pieces,
                                       AtomicWriteOptions options = {});

}  // namespace kirav
