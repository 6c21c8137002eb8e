#pragma once
// Starting a downloaded Windows installer. The command lines of the two installer
// kinds are portable (and tested everywhere); making the private folder and
// starting the program belong to the system behind UpdateInstaller.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillo::platform {

enum class InstallerKind { Nsis, Msi };
// The updater settings' Windows install modes: "basicUi", "quiet", "passive".
enum class InstallMode { BasicUi, Quiet, Passive };

struct InstallerCommand {
  std::string program;     // UTF-8
  std::string parameters;  // the parameters joined by single blanks
};

// NSIS: the installer itself with "/P /UPDATE /R /ARGS <arguments>" (by mode).
// MSI: msiexec ("{SYSTEMROOT}\System32\msiexec.exe", or the bare name without
// `system_root`) with "/i", the quoted package path, the mode's switch,
// "/promptrestart", `installer_args`, "AUTOLAUNCHAPP=True" and
// LAUNCHAPPARGS="<arguments>". `process_args` are the arguments the relaunched
// application gets (this process's own, without the program).
InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& installer, InstallMode mode,
                                   std::span<const std::string> installer_args,
                                   std::span<const std::string> process_args,
                                   const std::optional<std::string>& system_root);

// One argument after "/ARGS" of an NSIS installer.
std::string quote_nsis_argument(std::string_view argument);
// One argument inside LAUNCHAPPARGS="..." of an MSI package.
std::string quote_msi_argument(std::string_view argument);

// Text of an install that cannot run on this system.
inline constexpr const char* kInstallUnsupported = "installing updates is not supported on this system";

class UpdateInstaller {
 public:
  virtual ~UpdateInstaller() = default;
  // A new folder in the user's temporary folder that only this user may enter,
  // named `prefix` followed by six random characters. Errors: "{text} (os error {n})".
  virtual Result<std::filesystem::path> make_private_dir(const std::string& prefix) = 0;
  // Runs `before_exit`, starts `installer` (through msiexec for an MSI package) in
  // `mode` and ends this process with exit code 0. Returns only when the installer
  // did not start, with the system's text.
  virtual Status launch(InstallerKind kind, const std::filesystem::path& installer, InstallMode mode,
                        std::span<const std::string> installer_args, const std::function<void()>& before_exit) = 0;
};

// Windows: ShellExecuteW. Elsewhere nothing is started: the command that would
// run goes to the log and the launch fails with kInstallUnsupported.
std::unique_ptr<UpdateInstaller> system_update_installer();

}  // namespace quillo::platform
