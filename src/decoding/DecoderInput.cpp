/*
 * Reads each named input whole through ReadDescriptorToEnd, with one byte budget shared by all of
 * them, and turns its bytes into text with TextFromFileBytes. The texts are joined in the order
 * the names are given. The first input that fails ends the read with an error naming that input
 * and no text.
 */
#include "decoding/DecoderInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "decoding/FileIO.h"
#include "decoding/TextBytes.h"

namespace kirav {
namespace {

constexpr std::size_t kMegabyte = 1024 * 1024;

std::string Shown(const std::string& name) { return name == "-" ? "standard input" : name; }

std::string LimitText(std::size_t limit) {
  // 256 MiB reads "256 MB", while 1000 or 1.5 MiB is given in bytes.
  if (limit >= kMegabyte && limit % kMegabyte == 0) {
    return std::to_string(limit / kMegabyte) + " MB";
  }
  return std::to_string(limit) + " bytes";
}

}  // namespace

DecoderInput ReadDecoderInput(const std::vector<std::string>& names, std::size_t limit) {
  DecoderInput input;
  std::size_t total = 0;
  for (const std::string& name : names) {
    // Clears the text joined so far, so a failed read returns only the error.
    const auto fail = [&](const std::string& reason) {
      input.text.clear();
      input.error = Shown(name) + ": " + reason;
      return std::move(input);
    };
    // Any kind of file, as `cat` takes it: a pipe from another program is the usual case.
    const bool standardInput = name == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    std::string bytes;
    // Each input may read only what the earlier inputs left of the limit.
    const ReadOutcome outcome = ReadDescriptorToEnd(fd, limit - total, bytes);
    // Standard input was not opened here, so it stays open.
    if (!standardInput) ::close(fd);
    if (outcome.end == ReadOutcome::End::kFailed) return fail(std::strerror(outcome.error));
    if (outcome.end == ReadOutcome::End::kTooLarge) {
      return fail("the input is larger than " + LimitText(limit) +
                  " in all, the most that is read");
    }
    total += bytes.size();
    std::string text = TextFromFileBytes(std::move(bytes));
    // A text that does not end in LF gets a CR LF before the next one, so "A" then "B" gives
    // "A\r\nB".
    if (!input.text.empty() && input.text.back() != '\n') input.text += "\r\n";
    if (input.text.empty()) {
      input.text = std::move(text);
    } else {
      input.text += text;
    }
  }
  input.ok = true;
  return input;
}

}  // namespace kirav
