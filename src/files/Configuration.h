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

}  // namespace kirav
