#include "files/Configuration.h"

#include <fstream>

namespace kirav {
namespace {

constexpr char kUpperOffset = 'a' - 'A';

// Keys and "YES" are plain ASCII; other bytes compare as they are.
bool EqualsIgnoringCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - kUpperOffset);
    if (c != upper[i]) return false;
  }
  return true;
}

// Only the blank is trimmed: a tab or another control character stays part of the text.
std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

void ApplyLine(std::string_view line, Configuration& configuration) {
  if (line.empty() || line.front() == '#') return;
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view key = TrimBlanks(line.substr(0, equals));
  const std::string_view value = TrimBlanks(line.substr(equals + 1));
  if (EqualsIgnoringCase(key, "IMAGE_PATH")) {
    // The value keeps its case: folder names on this system are case-sensitive.
    configuration.imagePath = std::string(value);
  } else if (EqualsIgnoringCase(key, "SCREENSHOT")) {
    configuration.showCaptureButton = EqualsIgnoringCase(value, "YES");
  }
}

}  // namespace

Configuration ParseConfiguration(std::string_view content) {
  Configuration configuration;
  while (!content.empty()) {
    const auto end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ApplyLine(line, configuration);
  }
  return configuration;
}

Configuration ReadConfiguration(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  // A read error (a folder of that name, a bad disk) ends the text where it happened; the
  // stream reports it by its state, never by an exception.
  std::string content;
  char chunk[65536];
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    content.append(chunk, static_cast<std::size_t>(file.gcount()));
  }
  if (file.bad()) {
    // A line cut short by the error is not taken.
    const auto lastEnd = content.rfind('\n');
    content.erase(lastEnd == std::string::npos ? 0 : lastEnd + 1);
  }
  return ParseConfiguration(content);
}

}  // namespace kirav
