#pragma once
// PendingDesktopUpdate: the update found by the latest successful check, until an
// install takes it. One per process, managed state of the application.
#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/result.h"
#include "desktop_updater/checker.h"

namespace quillo::desktop_updater {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

class PendingDesktopUpdate {
 public:
  // Runs `fn` on the held update under the lock. An exception that leaves `fn`
  // marks the state poisoned for the rest of the process and goes on; once
  // poisoned, every access fails with kPoisonedLock without running `fn`.
  template <class F>
  auto access(F&& fn) -> Result<std::invoke_result_t<F, std::optional<AvailableUpdate>&>> {
    std::lock_guard lock(mutex_);
    if (poisoned_) return fail(kPoisonedLock);
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F, std::optional<AvailableUpdate>&>>) {
        std::forward<F>(fn)(held_);
        return {};
      } else {
        return std::forward<F>(fn)(held_);
      }
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  // Takes the held update out, leaving nothing.
  Result<std::optional<AvailableUpdate>> take() {
    return access([](std::optional<AvailableUpdate>& held) { return std::exchange(held, std::nullopt); });
  }

  // Replaces the held update as a whole.
  Status replace(std::optional<AvailableUpdate> update) {
    return access([&](std::optional<AvailableUpdate>& held) { held = std::move(update); });
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  std::optional<AvailableUpdate> held_;
};

}  // namespace quillo::desktop_updater
