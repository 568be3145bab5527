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

}  // namespace

int main(int argc, char** argv) {
  if (const int audioExit = kirav::tools::RunAudioDecode(argc, argv); audioExit >= 0) return audioExit;
  std::vector<std::string> files;
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!endOfOptions && arg == "--") {
      endOfOptions = true;
    } else if (!endOfOptions && arg == "--help") {
      return Print(kUsage) ? 0 : 1;
    } else if (!endOfOptions && arg == "--version") {
      return Print(std::string("kirav-decode ") + kirav::kVersion + "\n") ? 0 : 1;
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
  const std::string text = kirav::WithCrLfLineBreaks(input.text);
  input.text = std::string();  // one copy of a large input is enough

  kirav::RecordTable records;
  kirav::NullDecodeView view;
  const kirav::DecodeSummary summary = kirav::DecodeBeaconText(text, records, view, nullptr);
  if (!Print(kirav::RecordsCsv(records))) return 1;
  if (summary.framesNotKept > 0) Complain(kirav::FramesNotKeptMessage(summary.framesNotKept));
  return 0;
}
