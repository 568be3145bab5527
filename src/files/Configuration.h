#pragma once
// conf.ini: the optional settings file beside the program, read once at start.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kirav {

struct Configuration {
  // Put in front of capture file names; empty unless the file sets it.
  std::string imagePath;
  // Whether the capture button shows; nothing when no line sets it.
  std::optional<bool> showCaptureButton;
};

// conf.ini is never larger than this; a larger file is not read.
inline constexpr std::size_t kMaxConfigurationSize = 16 * 1024 * 1024;

// The settings of a file's text. Lines end in CR LF or LF.
Configuration ParseConfiguration(std::string_view content);

struct ConfigurationFile {
  Configuration settings;
  // Why the file was not read, when it is there but cannot be taken (not a regular file,
  // too large, unreadable); empty when it was read or is missing.
  std::string problem;
};

// The settings of the file at `path`, read as a regular file without waiting for it and by
// the text rule of TextFromFileBytes. The defaults when it is missing or cannot be read.
ConfigurationFile LoadConfigurationFile(const std::filesystem::path& path);
// The same, without the reason.
Configuration ReadConfiguration(const std::filesystem::path& path);

// listen.ini: the sound input last chosen in the listening panel, as the line "input=ID" under
// "[listen]". Read and written as conf.ini is read: a regular file only (a symbolic link to
// one counts), never waited for, and small.
inline constexpr std::size_t kMaxListenSettingsSize = 64 * 1024;

struct RememberedInput {
  std::string id;  // empty when none is remembered
  // Why the choice cannot be read or remembered, for the operator; empty when it can.
  std::string problem;
};

// The input remembered at `path`; nothing, and no problem, when there is no file yet.
RememberedInput LoadRememberedInput(const std::filesystem::path& path);
// Remembers `id` at `path`, making its folder. Empty, or why it could not be remembered (the
// file is left as it was): a name taken by anything but a regular file, a link to nothing,
// a folder that cannot be written.
std::string SaveRememberedInput(const std::filesystem::path& path, std::string_view id);

}  // namespace kirav
