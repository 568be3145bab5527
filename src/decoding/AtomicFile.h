#pragma once
// Replacing a file so that readers see either the old content or the whole new one.
#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace kirav {

// Writes the pieces, in order, to a new file beside `path`, then renames it over `path`.
// On any failure the temporary file is removed, `path` is left as it was, and false is
// returned.
bool WriteFileAtomically(const std::filesystem::path& path,
                         std::initializer_list<std::string_view> pieces);

}  // namespace kirav
