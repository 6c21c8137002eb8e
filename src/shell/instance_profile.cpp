/*
 * Claims one of a fixed number of instance slots by locking a file, and shares the result with the
 * rest of the app. Allocation tries the slots in order, prepares folders for those above the first
 * and returns a profile that owns the lock. Registration then stores that profile as managed
 * state, where the query functions find it; until then they answer as the default instance.
 */
#include "shell/instance_profile.h"

#include <string>
#include <utility>

#include "platform/core/app.h"
#include "platform/os/file_lock.h"
#include "platform/os/known_folders.h"
#include "storage/storage_db.h"

namespace quillo::shell {
namespace {

// Owns the lock file behind the InstanceLock interface; destroying it gives up the slot, so the
// profile must live as long as the instance.
class HeldInstanceLock final : public InstanceLock {
 public:
  explicit HeldInstanceLock(platform::LockFile file) : file_(std::move(file)) {}

 private:
  platform::LockFile file_;
};

std::string slot_id(int slot) { return slot == 1 ? "default" : "instance-" + std::to_string(slot); }

}  // namespace

Result<AppInstanceProfile> allocate_instance_profile(platform::App& app) {
  auto data_dir = platform::app_data_dir(app.info().identifier);
  if (!data_dir) return fail("resolve app data dir failed: " + data_dir.error());
  return allocate_instance_profile(*data_dir);
}

Result<AppInstanceProfile> allocate_instance_profile(const std::filesystem::path& app_data_dir) {
  if (auto created = platform::ensure_dir(app_data_dir); !created)
    return fail("create app data dir failed: " + created.error());
  const auto lock_dir = app_data_dir / "instances";
  for (int slot = 1; slot <= kInstanceSlotCount; ++slot) {
    const std::string id = slot_id(slot);
    // Made again on every slot: someone may remove it between two attempts.
    if (auto created = platform::ensure_dir(lock_dir); !created)
      return fail("create instance lock dir failed: " + created.error());
    auto file = platform::LockFile::open(lock_dir / (id + ".lock"));
    if (!file) return fail("open instance lock failed: " + file.error());
    // A slot that cannot be locked is passed over, and its file is closed as the loop moves on.
    // With slots 1 and 2 held, the third pass claims "instance-3".
    if (!file->try_lock_exclusive()) continue;

    AppInstanceProfile profile;
    profile.info.id = id;
    // Slot 1 leaves both paths empty, so it uses no folder under "profiles".
    if (slot != 1) {
      profile.info.profile_dir = app_data_dir / "profiles" / id;
      profile.info.webview_data_dir = *profile.info.profile_dir / "webview";
      // On failure the file goes out of scope here, which releases the slot.
      if (auto created = platform::ensure_dir(*profile.info.webview_data_dir); !created)
        return fail("create instance profile dir failed: " + created.error());
    }
    // Moving the file into the profile carries the lock past the end of this loop pass.
    profile.lock_file = std::make_unique<HeldInstanceLock>(std::move(*file));
    return profile;
  }
  return fail("已达到最多 " + std::to_string(kInstanceSlotCount) + " 个桌面端多开实例，请关闭不需要的窗口后重试");
}

nlohmann::json get_app_instance_profile(const platform::App& app) {
  return get_app_instance_profile(current_instance_profile(app));
}

nlohmann::json get_app_instance_profile(const std::optional<InstanceProfileInfo>& profile) {
  const std::string id = profile ? profile->id : "default";
  return {{"id", id}, {"isDefault", id == "default"}};
}

void register_instance_profile(platform::App& app, AppInstanceProfile profile) {
  // Storage gets copies of the id and folder, so this must come before the profile is moved away
  // below.
  app.manage(
      std::make_shared<storage::StorageProfile>(storage::StorageProfile{profile.info.id, profile.info.profile_dir}));
  app.manage(std::make_shared<AppInstanceProfile>(std::move(profile)));
}

}  // namespace quillo::shell
