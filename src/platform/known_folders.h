#pragma once
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace quillo::platform {

// The user's roaming and local application-data folders (XDG data and cache homes
// on Linux), joined with the bundle identifier.
Result<std::filesystem::path> app_data_dir(std::string_view identifier);
Result<std::filesystem::path> app_cache_dir(std::string_view identifier);

}  // namespace quillo::platform
