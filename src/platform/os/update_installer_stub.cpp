// Off Windows no installer can run: the command that would start is logged and
// the launch fails, so the application goes on running untouched.
#include <cerrno>
#include <cstdlib>

#include "common/file_system.h"
#include "common/log.h"
#include "platform/core/launch.h"
#include "platform/os/update_installer.h"

namespace quillo::platform {
namespace {

class UnsupportedUpdateInstaller final : public UpdateInstaller {
 public:
  Result<std::filesystem::path> make_private_dir(const std::string& prefix) override {
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
    if (error) return fail(os_error_text(error));
    // mkdtemp fills the six X with random characters and creates the folder 0700.
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return fail(os_error_text(errno));
    return std::filesystem::path(pattern);
  }

  Status launch(InstallerKind kind, const std::filesystem::path& installer, InstallMode mode,
                std::span<const std::string> installer_args, const std::function<void()>&) override {
    // The clean-up before exit is not run: nothing starts and the application stays.
    std::optional<std::string> system_root;
    if (const char* root = std::getenv("SYSTEMROOT")) system_root = root;
    const auto arguments = process_arguments();
    const InstallerCommand command = installer_command(kind, installer, mode, installer_args, arguments, system_root);
    log::info("updater", "would start " + command.program + " with parameters: " + command.parameters);
    return fail(kInstallUnsupported);
  }
};

}  // namespace

std::unique_ptr<UpdateInstaller> system_update_installer() { return std::make_unique<UnsupportedUpdateInstaller>(); }

}  // namespace quillo::platform
