// kirav-decode: decodes beacon text from files or standard input and prints CSV.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AudioDecode.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/Csv.h"
#include "kirav/version.h"

namespace {

constexpr const char* kUsage =
    "Usage: kirav-decode [FILE...]\n"
    "Decodes beacon text and prints one CSV row per frame.\n"
    "Reads the files in order, or standard input when no file (or -) is given.\n"
    "\n"
    "  --audio    decode a recording instead (kirav-decode --audio --help)\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

bool ReadAll(std::istream& in, std::string& out) {
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = std::move(buffer).str();
  return !in.bad();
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
      std::cout << kUsage;
      return 0;
    } else if (!endOfOptions && arg == "--version") {
      std::cout << "kirav-decode " << kirav::kVersion << '\n';
      return 0;
    } else if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
      std::cerr << "kirav-decode: unknown option " << arg << '\n' << kUsage;
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) files.emplace_back("-");

  std::string text;
  for (const std::string& name : files) {
    std::string content;
    if (name == "-") {
      if (!ReadAll(std::cin, content)) {
        std::cerr << "kirav-decode: -: cannot read standard input\n";
        return 1;
      }
    } else {
      errno = 0;
      std::ifstream in(name, std::ios::binary);
      if (!in) {
        std::cerr << "kirav-decode: " << name << ": "
                  << (errno != 0 ? std::strerror(errno) : "cannot open") << '\n';
        return 1;
      }
      // Reading a folder opens fine and fails on the first read.
      errno = 0;
      if (!ReadAll(in, content) || (content.empty() && errno != 0)) {
        std::cerr << "kirav-decode: " << name << ": "
                  << (errno != 0 ? std::strerror(errno) : "cannot read") << '\n';
        return 1;
      }
    }
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    text += content;
  }

  kirav::RecordTable records;
  kirav::NullDecodeView view;
  kirav::DecodeBeaconText(kirav::WithCrLfLineBreaks(text), records, view, nullptr);
  std::cout << kirav::RecordsCsv(records);
  std::cout.flush();
  return std::cout ? 0 : 1;
}
