#pragma once
// conf.ini: the optional settings file beside the program, read once at start.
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

// The settings of a file's text. Lines end in CR LF or LF.
Configuration ParseConfiguration(std::string_view content);
// The settings of the file at `path`; the defaults when it is missing or unreadable.
Configuration ReadConfiguration(const std::filesystem::path& path);

}  // namespace kirav
