/*
 * Reads two small settings files and writes the second. Lines end at LF with one trailing CR
 * dropped, blanks around keys and values are trimmed, and keys match regardless of case. The
 * KEY=value lines of conf.ini fill a Configuration, and listen.ini yields the first INPUT under
 * [listen]. Saving writes to a link's target, as a whole file and atomically, and only over a
 * regular file.
 */
#include "files/Configuration.h"

#include <system_error>

#include "decoding/AtomicFile.h"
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
    // Only `text` is folded, so `upper` must be given in capitals; a lower-case letter there never
    // matches.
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
  // For "  ab  " first is 2 and last is 3, giving substr(2, 2), which is "ab"; a text of blanks
  // only gives an empty view.
  return text.substr(first, last - first + 1);
}

void ApplyLine(std::string_view line, Configuration& configuration) {
  if (line.empty() || line.front() == '#') return;
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return;
  // Splitting at the first '=' lets a value hold more '=' signs; an empty key matches nothing.
  const std::string_view key = TrimBlanks(line.substr(0, equals));
  const std::string_view value = TrimBlanks(line.substr(equals + 1));
  if (EqualsIgnoringCase(key, "IMAGE_PATH")) {
    // The value keeps its case: folder names on this system are case-sensitive.
    configuration.imagePath = std::string(value);
  } else if (EqualsIgnoringCase(key, "SCREENSHOT")) {
    // Any other value, the empty one included, sets false rather than leaving the setting unset.
    configuration.showCaptureButton = EqualsIgnoringCase(value, "YES");
  }
}

}  // namespace

Configuration ParseConfiguration(std::string_view content) {
  Configuration configuration;
  while (!content.empty()) {
    const auto end = content.find('\n');
    std::string_view line = content.substr(0, end);
    // Without a final LF the rest is the last line; a text ending in LF yields no empty line after
    // it.
    content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ApplyLine(line, configuration);
  }
  return configuration;
}

ConfigurationFile LoadConfigurationFile(const std::filesystem::path& path) {
  FileContent file = ReadRegularFile(path, kMaxConfigurationSize);
  // A missing file gives the default settings and no problem; any other failure passes its reason
  // on.
  if (!file.ok) return {{}, file.missing ? std::string() : std::move(file.reason)};
  return {ParseConfiguration(TextFromFileBytes(std::move(file.bytes))), {}};
}

Configuration ReadConfiguration(const std::filesystem::path& path) {
  return LoadConfigurationFile(path).settings;
}

namespace {

constexpr std::string_view kListenSection = "[listen]";
constexpr std::string_view kInputKey = "INPUT";

// A link whose target is not there: reading finds no file, and writing would replace the link.
bool IsLinkToNothing(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)) &&
         !std::filesystem::exists(path, error);
}

constexpr std::string_view kLinkToNothing = "It is a link to a file that is not there.";

}  // namespace

RememberedInput LoadRememberedInput(const std::filesystem::path& path) {
  // This is checked first because reading through such a link looks like a missing file, which
  // would report no problem.
  if (IsLinkToNothing(path)) {
    return {{}, std::string(kLinkToNothing) + " The input chosen cannot be remembered."};
  }
  FileContent file = ReadRegularFile(path, kMaxListenSettingsSize);
  if (!file.ok) return {{}, file.missing ? std::string() : std::move(file.reason)};
  const std::string text = TextFromFileBytes(std::move(file.bytes));
  std::string_view content = text;
  bool inSection = false;
  while (!content.empty()) {
    const auto end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (!line.empty() && line.front() == '[') {
      // Every header is compared, so a later section ends [listen]; a header with anything beside
      // it, such as a trailing comment, does not match.
      inSection = EqualsIgnoringCase(line, "[LISTEN]");
      continue;
    }
    const auto equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    if (!EqualsIgnoringCase(TrimBlanks(line.substr(0, equals)), kInputKey)) continue;
    std::string_view value = TrimBlanks(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // The first INPUT in the section wins, and the rest of the file is not read.
    return {std::string(value), {}};
  }
  return {};
}

std::string SaveRememberedInput(const std::filesystem::path& path, std::string_view id) {
  if (IsLinkToNothing(path)) return std::string(kLinkToNothing);
  std::error_code error;
  // A link to a file of the operator's is followed: the file is written, the link stays.
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
    // canonical follows the whole chain of links to the real file; its failure is returned as the
    // reason.
    target = std::filesystem::canonical(path, error);
    if (error) return error.message();
  }
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  // Nothing but a regular file is replaced; a named pipe is not even opened.
  const auto status = std::filesystem::status(target, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return std::filesystem::is_directory(status) ? "It is a folder, not a file."
                                                 : "It is not a regular file.";
  }
  const AtomicWriteOutcome written =
      WriteFileAtomically(target, {kListenSection, "\ninput=", id, "\n"});
  return written ? std::string() : written.reason;
}

}  // namespace kirav
