#pragma once
// The shell's one window of its own, "main", its chrome, the legacy clean-up and
// the rounded-corner command.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/core/app.h"

namespace quillo::shell {

Status create_main_window(platform::App& app);
Status apply_main_window_chrome(platform::App& app);
void remove_legacy_conversation_cache(platform::App& app);
Result<nlohmann::ordered_json> apply_windows_rounded_corners(platform::App& app,
                                                             const platform::InvokeRequest& request);

// A value of the key/value store: text, no value, or an error text.
using StorageReader = std::function<Result<std::optional<std::string>>(std::string_view key)>;

struct PersistedWindowSize {
  std::optional<double> width;
  std::optional<double> height;
};
// An object {width, height} or an array [width, height], each a number or null.
Result<PersistedWindowSize> persisted_window_size_from_json(std::string_view text);

// Resizes "main" to the stored workspace size when the stored sign-in state lets
// the page sign in by itself. Never fails.
void restore_main_window_size(platform::App& app, const StorageReader& read);

}  // namespace quillo::shell
