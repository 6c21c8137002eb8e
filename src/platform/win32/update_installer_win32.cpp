// The update installer's start through ShellExecuteW, in a private folder of the
// user's temporary folder; on success the process ends at once with code 0.
#include <bcrypt.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/log.h"
#include "platform/os/update_installer.h"
#include "platform/win32/win32_text.h"

namespace quillo::platform {
namespace {

using win32::error_text;
using win32::to_utf8;
using win32::to_wide;

// SYSTEMROOT when it is set and valid UTF-16.
std::optional<std::string> system_root() {
  const DWORD size = GetEnvironmentVariableW(L"SYSTEMROOT", nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"SYSTEMROOT", value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(value.size()), nullptr, 0,
                          nullptr, nullptr) == 0)
    return std::nullopt;
  return to_utf8(value);
}

// This process's arguments without the program, as the system split them.
std::vector<std::string> own_arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (!argv) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(to_utf8(argv[i]));
  LocalFree(argv);
  return arguments;
}

class ShellUpdateInstaller final : public UpdateInstaller {
 public:
  Result<std::filesystem::path> make_private_dir(const std::string& prefix) override {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return fail(error_text(GetLastError()));
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
      unsigned char random[6];
      if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return fail(error_text(ERROR_GEN_FAILURE));
      std::string name = prefix;
      for (unsigned char r : random) name += kAlphabet[r % (sizeof kAlphabet - 1)];
      // The user's temporary folder is the user's own; the folder inherits that.
      const std::filesystem::path folder = std::filesystem::path(temp) / to_wide(name);
      if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
      if (GetLastError() != ERROR_ALREADY_EXISTS) return fail(error_text(GetLastError()));
    }
    return fail(error_text(ERROR_ALREADY_EXISTS));
  }

  Status launch(InstallerKind kind, const std::filesystem::path& installer, InstallMode mode,
                std::span<const std::string> installer_args, const std::function<void()>& before_exit) override {
    const auto arguments = own_arguments();
    const InstallerCommand command = installer_command(kind, installer, mode, installer_args, arguments, system_root());
    log::write(log::Level::Debug, "updater",
               "Executing updater " + command.program + " with parameters: " + command.parameters);
    const std::wstring program = to_wide(command.program);
    const std::wstring parameters = to_wide(command.parameters);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", program.c_str(), parameters.c_str(), nullptr, SW_SHOW));
    if (result <= 32) return fail(error_text(GetLastError()));
    // Only a started installer ends this process; until then the instance keeps its slot.
    log::write(log::Level::Debug, "updater", "running on_before_exit hook");
    if (before_exit) before_exit();
    // The installer replaces this program: end now, without the application's destructors.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
  }
};

}  // namespace

std::unique_ptr<UpdateInstaller> system_update_installer() { return std::make_unique<ShellUpdateInstaller>(); }

}  // namespace quillo::platform
