// Reading to the end within a bound, with reads cut into pieces, interrupted, or failing,
// as the input prescribes: what is read is always the data's beginning, the bound is kept
// (at most one byte past it, to tell it), and only a failing read or the bound ends the
// reading early.
//
// Input: two bytes of bound (0 to 65535), one byte choosing how the reader fails (0: it
// does not), then the data; each read hands out at most (data byte at that place % 7) + 1
// bytes, and is interrupted first when that byte is odd.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "decoding/FileIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t limit = static_cast<std::size_t>(data[0]) << 8 | data[1];
  const int failure = data[2] % 3 == 0 ? 0 : data[2] % 3 == 1 ? EIO : EISDIR;
  const std::string input(reinterpret_cast<const char*>(data) + 3, size - 3);

  std::size_t at = 0;
  bool interrupted = false;
  const kirav::ReadChunk read = [&](char* buffer, std::size_t room) -> long {
    if (at == input.size()) {
      if (failure == 0) return 0;
      errno = failure;
      return -1;
    }
    const auto control = static_cast<unsigned char>(input[at]);
    if (control % 2 == 1 && !interrupted) {
      interrupted = true;
      errno = EINTR;
      return -1;
    }
    interrupted = false;
    std::size_t count = control % 7 + 1;
    if (count > room) count = room;
    if (count > input.size() - at) count = input.size() - at;
    input.copy(buffer, count, at);
    at += count;
    return static_cast<long>(count);
  };

  std::string out;
  const kirav::ReadOutcome outcome = kirav::ReadToEnd(read, limit, out);
  FUZZ_CHECK(input.compare(0, out.size(), out) == 0);
  if (input.size() > limit) {
    FUZZ_CHECK(outcome.end == kirav::ReadOutcome::End::kTooLarge);
    FUZZ_CHECK(out.size() == limit + 1);
  } else if (failure != 0) {
    FUZZ_CHECK(outcome.end == kirav::ReadOutcome::End::kFailed && outcome.error == failure);
    FUZZ_CHECK(out == input);
  } else {
    FUZZ_CHECK(outcome.Complete());
    FUZZ_CHECK(out == input);
  }
  return 0;
}
