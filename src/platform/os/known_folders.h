#pragma once
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace quillo::platform {

// The user's roaming and local application-data folders (XDG data and cache homes
// on Linux), joined with the bundle identifier.
Result<std::filesystem::path> app_data_dir(std::string_view identifier);
Result<std::filesystem::path> app_cache_dir(std::string_view identifier);
// The app log folder: the app cache folder joined with "logs". It does not depend
// on the instance profile, so every running copy shares it.
Result<std::filesystem::path> app_log_dir(std::string_view identifier);

// Creates `path` with its missing parents, each private to the user (0700); an
// existing folder is success. Errors carry the OS text.
Status ensure_dir(const std::filesystem::path& path);

}  // namespace quillo::platform
