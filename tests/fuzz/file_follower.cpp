// A followed file appended to, read in pieces, and truncated and written again between two
// polls, as the input prescribes: once the follower has read all there is, what it gave (its
// text since it last started over, then what was appended) is always the file as it stands.
// Nothing is lost and nothing is read twice, whether the file grew or was rewritten.
//
// Input, a list of steps, each a byte whose value % 3 chooses:
//   0  append: the next byte N (% 64), then N bytes to append
//   1  poll once for at most (next byte % 16) + 1 bytes
//   2  rewrite: the follower first reads all there is; then the file is truncated and written
//      again with its first (next byte) bytes kept, then the next byte N (% 128) and N bytes.
//      A rewrite that keeps the last byte read, and is not shorter, is an append in disguise
//      and is made one byte shorter instead.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzCheck.h"
#include "decoding/FileFollower.h"

namespace {

// The followed file, removed when the process ends.
struct FollowedFile {
  FollowedFile() {
    char name[] = "/tmp/kirav-fuzz-follow-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    path = name;
  }
  ~FollowedFile() { ::unlink(path.c_str()); }
  std::string path;
};

void Write(const std::string& path, const std::string& text, std::ios::openmode mode) {
  std::ofstream(path, std::ios::binary | mode) << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Kind = kirav::FollowStep::Kind;
  static const FollowedFile followed;
  const std::string& path = followed.path;
  std::string file;  // what the file holds
  Write(path, file, std::ios::trunc);
  kirav::FileFollower follower(path);
  std::string seen;  // what the follower gave since it last started over

  std::size_t at = 0;
  const auto next = [&]() -> unsigned { return at < size ? data[at++] : 0u; };
  const auto take = [&](std::size_t count) {
    count = std::min(count, size - at);
    std::string bytes(reinterpret_cast<const char*>(data) + at, count);
    at += count;
    return bytes;
  };
  const auto poll = [&](std::size_t maxBytes) {
    const kirav::FollowStep step = follower.Poll(maxBytes);
    FUZZ_CHECK(step.kind != Kind::kCannotRead && step.kind != Kind::kVanished);
    if (step.kind == Kind::kStartedOver) seen.clear();
    seen += step.text;
    return step;
  };
  const auto readAll = [&] {
    while (poll(kirav::FileFollower::kDefaultChunk).kind != Kind::kNothing) {
    }
    FUZZ_CHECK(seen == file);
  };

  readAll();
  while (at < size) {
    switch (next() % 3) {
      case 0: {
        const std::string bytes = take(next() % 64);
        Write(path, bytes, std::ios::app);
        file += bytes;
        break;
      }
      case 1:
        poll(next() % 16 + 1);
        break;
      default: {
        readAll();
        const std::size_t kept = std::min<std::size_t>(next(), file.size());
        std::string rewritten = file.substr(0, kept) + take(next() % 128);
        if (!file.empty() && rewritten.size() >= file.size() &&
            rewritten[file.size() - 1] == file.back()) {
          rewritten.resize(file.size() - 1);
        }
        Write(path, rewritten, std::ios::trunc);
        file = rewritten;
        break;
      }
    }
  }
  readAll();
  return 0;
}
