// kirav-decode: decodes beacon text from files or standard input and prints CSV.
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "AudioDecode.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/Csv.h"
#include "decoding/DecoderInput.h"
#include "decoding/FileIO.h"
#include "decoding/LineBreaker.h"
#include "kirav/version.h"

namespace {

using kirav::WriteAllToDescriptor;

constexpr const char* kUsage =
    "Usage: kirav-decode [FILE...]\n"
    "Decodes beacon text and prints one CSV row per frame.\n"
    "Reads the files in order, or standard input when no file (or -) is given, 256 MB at\n"
    "most in all. Text in UTF-8 (with or without a byte-order mark), UTF-16 with a\n"
    "byte-order mark, or Latin-1. Frames past the 32767th are not kept; standard error says\n"
    "how many there were.\n"
    "\n"
    "  --audio    decode a recording instead (kirav-decode --audio --help)\n"
    "  --split    break lines at headers first (frames and chatter on lines of their own)\n"
    "  --text     with --split: print the rewritten text instead of CSV\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done (also with no frame), 1 an input could not be read or the output\n"
    "not written, 2 an unknown option.\n";

void Complain(const std::string& message) {
  const std::string line = "kirav-decode: " + message + "\n";
  WriteAllToDescriptor(STDERR_FILENO, line);
}

// Writes the text to standard output; false, after saying why, when it could not.
bool Print(std::string_view text) {
  if (const int error = WriteAllToDescriptor(STDOUT_FILENO, text); error != 0) {
    Complain(std::string("cannot write the output: ") + std::strerror(error));
    return false;
  }
  return true;
}

struct SplitOptions {
  bool split = false;
  bool text = false;
};

// The options of the line breaker; false when `arg` is none of them.
bool ReadSplitOption(const std::string& arg, SplitOptions& options) {
  if (arg == "--split") {
    options.split = true;
  } else if (arg == "--text") {
    options.text = true;
  } else {
    return false;
  }
  return true;
}


}  // namespace

int main(int argc, char** argv) {
  if (const int audioExit = kirav::tools::RunAudioDecode(argc, argv); audioExit >= 0) return audioExit;
  std::vector<std::string> files;
  SplitOptions split;
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!endOfOptions && arg == "--") {
      endOfOptions = true;
    } else if (!endOfOptions && arg == "--help") {
      return Print(kUsage) ? 0 : 1;
    } else if (!endOfOptions && arg == "--version") {
      return Print(std::string("kirav-decode ") + kirav::kVersion + "\n") ? 0 : 1;
    } else if (!endOfOptions && ReadSplitOption(arg, split)) {
    } else if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
      Complain("unknown option " + arg);
      WriteAllToDescriptor(STDERR_FILENO, kUsage);
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) files.emplace_back("-");

  kirav::DecoderInput input = kirav::ReadDecoderInput(files);
  if (!input.ok) {
    Complain(input.error);
    return 1;
  }
  if (split.text && !split.split) {
    Complain("--text needs --split");
    WriteAllToDescriptor(STDERR_FILENO, kUsage);
    return 2;
  }
  // Broken at headers when asked; with --text the rewritten text is printed, not decoded.
  if (split.split) {
    input.text = kirav::BreakLinesAtHeaders(input.text);
    if (split.text) return Print(input.text) ? 0 : 1;
  }
  const std::string text = kirav::WithCrLfLineBreaks(input.text);
  input.text = std::string();  // one copy of a large input is enough

  kirav::RecordTable records;
  kirav::NullDecodeView view;
  const kirav::DecodeSummary summary = kirav::DecodeBeaconText(text, records, view, nullptr);
  if (!Print(kirav::RecordsCsv(records))) return 1;
  if (summary.framesNotKept > 0) Complain(kirav::FramesNotKeptMessage(summary.framesNotKept));
  return 0;
}
