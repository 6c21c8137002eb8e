#pragma once
// The instance profile this process claimed: one of 20 slots, each held by an
// exclusive lock on a file for the life of the process.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quillo {

// Holds a slot's lock file open and locked; the OS releases it when the process ends.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

struct InstanceProfileInfo {
  std::string id;  // "default" for slot 1, "instance-{n}" for slots 2..20
  std::optional<std::filesystem::path> profile_dir;       // absent exactly for "default"
  std::optional<std::filesystem::path> webview_data_dir;  // profile_dir / "webview"
  bool is_default() const { return id == "default"; }
};

// Managed state, registered by the setup hook.
struct AppInstanceProfile {
  InstanceProfileInfo info;
  std::unique_ptr<InstanceLock> lock_file;
};

}  // namespace quillo
