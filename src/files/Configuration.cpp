#include "files/Configuration.h"

#include "decoding/FileIO.h"
#include "decoding/TextBytes.h"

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

ConfigurationFile LoadConfigurationFile(const std::filesystem::path& path) {
  FileContent file = ReadRegularFile(path, kMaxConfigurationSize);
  if (!file.ok) return {{}, file.missing ? std::string() : std::move(file.reason)};
  return {ParseConfiguration(TextFromFileBytes(std::move(file.bytes))), {}};
}

Configuration ReadConfiguration(const std::filesystem::path& path) {
  return LoadConfigurationFile(path).settings;
}

}  // namespace kirav
