#include "files/Configuration.h"

// Placeholder until the settings file is read: the defaults.
namespace kirav {

Configuration ParseConfiguration(std::string_view) { return {}; }
Configuration ReadConfiguration(const std::filesystem::path&) { return {}; }

}  // namespace kirav
