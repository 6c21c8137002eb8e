#pragma once
// The instance profile this process claimed: one of 20 slots, each held by an
// exclusive lock on a file for the life of the process.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/core/app.h"

namespace quillo::shell {

inline constexpr int kInstanceSlotCount = 20;

// Holds a slot's lock file open and locked; the OS releases it when the process ends.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

struct InstanceProfileInfo {
  std::string id;                                         // "default" for slot 1, "instance-{n}" for slots 2..20
  std::optional<std::filesystem::path> profile_dir;       // absent exactly for "default"
  std::optional<std::filesystem::path> webview_data_dir;  // profile_dir / "webview"
  bool is_default() const { return id == "default"; }
};

// Managed state, registered by the setup hook.
struct AppInstanceProfile {
  InstanceProfileInfo info;
  std::unique_ptr<InstanceLock> lock_file;
};

// Claims the lowest free slot: "instances/{id}.lock" under the app data folder,
// and for slots 2..20 the folder "profiles/{id}/webview".
Result<AppInstanceProfile> allocate_instance_profile(platform::App& app);
// The same below an app data folder given directly (resolved already).
Result<AppInstanceProfile> allocate_instance_profile(const std::filesystem::path& app_data_dir);

// Registers the claimed profile as managed state, and hands storage its profile scope.
void register_instance_profile(platform::App& app, AppInstanceProfile profile);

// The registered profile without its lock, or nothing before the setup hook registered one.
inline std::optional<InstanceProfileInfo> current_instance_profile(const platform::App& app) {
  if (!app.has_state<AppInstanceProfile>()) return std::nullopt;
  return app.state<AppInstanceProfile>().info;
}

// The command's answer: {"id": ..., "isDefault": ...}; "default" when no profile is registered.
nlohmann::json get_app_instance_profile(const platform::App& app);
nlohmann::json get_app_instance_profile(const std::optional<InstanceProfileInfo>& profile);

}  // namespace quillo::shell
