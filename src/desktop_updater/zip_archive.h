#pragma once
// Extracts a whole ZIP archive (stored and deflated entries) into a folder.
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace quillo::desktop_updater {

// `folder` must exist. Entries whose names would leave it (absolute paths, ".."
// segments, drive letters, backslashes) are refused. Errors: "invalid Zip archive:
// {}", "unsupported Zip archive: {}", or the system's "{} (os error {})".
Status extract_zip(std::string_view archive, const std::filesystem::path& folder);

}  // namespace quillo::desktop_updater
