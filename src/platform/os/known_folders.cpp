/*
 * Works out the user's folders from environment variables and creates folders on request. Data and
 * cache paths share one XDG lookup with a fallback below HOME, and the log path extends the cache
 * path. Resolving a path does not touch the disk, so a caller that needs the folder to exist calls
 * ensure_dir as well.
 */
#include "platform/os/known_folders.h"

#include <cstdlib>
#include <string>

#include "common/file_system.h"

namespace quillo::platform {
namespace {

// An XDG variable counts only when it holds an absolute path.
Result<std::filesystem::path> xdg_home(const char* variable, const char* fallback_below_home) {
  // Unset, empty and relative values all fall through to HOME: with HOME=/home/u and no
  // XDG_DATA_HOME, the data home is /home/u/.local/share.
  if (const char* value = std::getenv(variable); value && *value) {
    std::filesystem::path path(value);
    if (path.is_absolute()) return path;
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) return fail(std::string("cannot resolve ") + variable + ": HOME is not set");
  return std::filesystem::path(home) / fallback_below_home;
}

}  // namespace

Result<std::filesystem::path> app_data_dir(std::string_view identifier) {
  return QUILLO_TRY(xdg_home("XDG_DATA_HOME", ".local/share")) / identifier;
}

Result<std::filesystem::path> app_cache_dir(std::string_view identifier) {
  return QUILLO_TRY(xdg_home("XDG_CACHE_HOME", ".cache")) / identifier;
}

Result<std::filesystem::path> app_log_dir(std::string_view identifier) {
  return QUILLO_TRY(app_cache_dir(identifier)) / "logs";
}

Status ensure_dir(const std::filesystem::path& path) {
  if (const std::error_code error = create_private_directories(path)) return fail(error.message());
  return {};
}

}  // namespace quillo::platform
