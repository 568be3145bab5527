#include "decoding/AtomicFile.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <system_error>

namespace kirav {
namespace {

std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  std::string name(1, '.');
  name += path.filename().string();
  name += '.';
  name += std::to_string(::getpid());
  name += '.';
  name += std::to_string(counter++);
  name += ".tmp";
  return path.parent_path() / name;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path,
                         std::initializer_list<std::string_view> pieces) {
  const std::filesystem::path temporary = TemporaryBeside(path);
  std::FILE* file = std::fopen(temporary.c_str(), "wbx");
  if (file == nullptr) return false;
  bool ok = true;
  for (std::string_view piece : pieces) {
    if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
      ok = false;
      break;
    }
  }
  if (std::fflush(file) != 0) ok = false;
  if (std::fclose(file) != 0) ok = false;
  std::error_code error;
  if (ok) {
    std::filesystem::rename(temporary, path, error);
    ok = !error;
  }
  if (!ok) std::filesystem::remove(temporary, error);
  return ok;
}

}  // namespace kirav
