#include "common/file_system.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quillo {

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::string os_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

std::error_code create_private_directories(const std::filesystem::path& path) {
  const auto is_directory = [](const std::filesystem::path& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  };
  // Most calls find the folder there already: one look settles it.
  if (is_directory(path)) return {};
  // Top down, so each folder that is made gets 0700 (create_directories would give
  // 0777 less the umask).
  std::filesystem::path folder;
  for (const auto& part : path) {
    folder /= part;
    if (part.empty() || is_directory(folder)) continue;
    if (::mkdir(folder.c_str(), 0700) == 0) continue;
    const int error = errno;
    if (error == EEXIST && is_directory(folder)) continue;  // made meanwhile by another process
    return std::error_code(error == EEXIST && folder != path ? ENOTDIR : error, std::generic_category());
  }
  return {};
}

std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace quillo
