// The roaming and local application-data folders through SHGetKnownFolderPath.
#include <knownfolders.h>
#include <shlobj.h>
#include <windows.h>

#include <memory>
#include <system_error>

#include "platform/os/known_folders.h"
#include "platform/win32/win32_text.h"

namespace quillo::platform {
namespace {

// Only builds the path: the identifier becomes the last folder, and creating it is left to
// `ensure_dir`.
Result<std::filesystem::path> known_folder(REFKNOWNFOLDERID id, std::string_view identifier) {
  wchar_t* raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  // The buffer must be freed even when the call fails, so it gets its owner before the result is
  // checked.
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(raw, CoTaskMemFree);
  if (FAILED(result)) return fail("cannot resolve a known folder: " + win32::error_text(static_cast<DWORD>(result)));
  // Wide text: a narrow path would be read in the ANSI code page, not UTF-8.
  return std::filesystem::path(raw) / win32::to_wide(identifier);
}

}  // namespace

Result<std::filesystem::path> app_data_dir(std::string_view identifier) {
  return known_folder(FOLDERID_RoamingAppData, identifier);
}

Result<std::filesystem::path> app_cache_dir(std::string_view identifier) {
  return known_folder(FOLDERID_LocalAppData, identifier);
}

// Logs sit inside the cache folder, so deleting that folder removes them too.
Result<std::filesystem::path> app_log_dir(std::string_view identifier) {
  return QUILLO_TRY(app_cache_dir(identifier)) / L"logs";
}

Status ensure_dir(const std::filesystem::path& path) {
  std::error_code error;
  // Creates missing parents as well. A folder that already exists is no error, and failures arrive
  // in `error` instead of as an exception.
  std::filesystem::create_directories(path, error);
  if (error) return fail(error.message());
  return {};
}

}  // namespace quillo::platform
