#pragma once
// The updater component: its settings from the "updater" plugin configuration,
// the state the "updater" plugin holds for the two update commands, and that plugin.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/core/app.h"
#include "platform/os/update_installer.h"

namespace quillo::desktop_updater {

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 of a minisign public key file
  platform::InstallMode install_mode = platform::InstallMode::Passive;
  std::vector<std::string> installer_args;
  bool require_signed_version = false;
};

// The "updater" entry of the plugin configuration: "endpoints", "pubkey",
// "windows": {"installMode", "installerArgs"}, "requireSignedVersion"; what it
// leaves out keeps its default.
Result<UpdaterSettings> read_updater_settings(const nlohmann::json& entry);

// What the updater takes from the application: its name (in the installer's
// folder and file names), its version (the one a release must exceed) and the
// updater settings.
struct UpdaterConfig {
  std::string app_name;
  std::string current_version;
  UpdaterSettings settings;
};

// The updater's state, shared with the update commands as managed state.
// Set up before the application runs, read-only afterwards.
class UpdaterComponent {
 public:
  // Settings from the application context (GeneratedAppContext), read on first use.
  UpdaterComponent();
  // Fixed settings.
  explicit UpdaterComponent(UpdaterConfig config);

  Result<UpdaterConfig> config(const platform::App& app) const;

  std::shared_ptr<platform::UpdateInstaller> installer = platform::system_update_installer();
  // The application's clean-up before the installer replaces it.
  std::function<void()> before_exit;
  // The only trusted authorities, in place of the system's (the tests' own); empty: the system's.
  std::string ca_file;
  // A download ends when no byte has arrived for this long.
  std::chrono::milliseconds download_stall_timeout{std::chrono::seconds(30)};
  std::size_t max_package_bytes = std::size_t{1} << 30;
  std::size_t max_manifest_bytes = std::size_t{1} << 20;

 private:
  mutable std::once_flag loaded_;
  mutable std::optional<Result<UpdaterConfig>> config_;
};

// The user agent of the updater's requests.
inline constexpr const char* kUpdaterUserAgent = "quillo-updater/1.0";
// The log target of the update check's records.
inline constexpr const char* kUpdaterLogTarget = "updater";

}  // namespace quillo::desktop_updater
