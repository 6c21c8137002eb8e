/*
 * Creates and dresses the "main" window, and later resizes it from stored state. The window starts
 * at a fixed sign-in size; restore_main_window_size lifts that limit only after a chain of checks
 * on stored values, and leaves the window alone as soon as one fails. The functions find the
 * window through the backend by its label, so creation has to come first, and a window that is not
 * there counts as nothing to do.
 */
#include "shell/main_window.h"

#include <cmath>

#include "common/strict_json.h"
#include "common/text.h"
#include "platform/os/known_folders.h"
#include "platform/os/win32_window.h"
#include "shell/instance_profile.h"

namespace quillo::shell {
namespace {

constexpr platform::Size kSignInSize{320, 530};
constexpr platform::Size kWorkspaceMinSize{980, 680};
constexpr double kSmallestRestoredSide = 320;

Result<std::optional<double>> size_member(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<double>();
  if (!value.is_number()) return fail("size members must be numbers or null");
  return std::optional<double>(value.get<double>());
}

}  // namespace

Status create_main_window(platform::App& app) {
  // An existing window counts as success, so a repeated call does not make a second one.
  if (app.backend().find_window("main")) return {};
  platform::WindowOptions options;
  options.label = "main";
  options.url = app.app_url("index.html");
  options.title = app.info().name;
  options.inner_size = kSignInSize;
  options.min_size = kSignInSize;
  options.resizable = false;
  options.center = true;
  // When the profile cannot be read or names no folder, the option keeps its default and the
  // window is still created.
  if (auto profile = current_instance_profile(app); profile && profile->webview_data_dir)
    options.data_directory = *profile->webview_data_dir;
  QUILLO_TRY(app.backend().create_window(options));
  return {};
}

Status apply_main_window_chrome(platform::App& app) {
  platform::Window* main = app.backend().find_window("main");
  if (!main) return {};
  main->set_decorations(false);
  main->set_shadow(true);
  platform::request_rounded_corners(*main);
  main->center();
  return {};
}

void remove_legacy_conversation_cache(platform::App& app) {
  // Only a profile known to be non-default stops the clean-up; if none can be read, the files are
  // still removed.
  if (auto profile = current_instance_profile(app); profile && !profile->is_default()) return;
  auto folder = platform::app_data_dir(app.info().identifier);
  if (!folder) return;
  for (const char* name :
       {"conversation_cache.sqlite3", "conversation_cache.sqlite3-shm", "conversation_cache.sqlite3-wal"}) {
    // The error_code overload does not throw on a file system error, so one file that cannot be
    // removed does not keep the loop from the others.
    std::error_code ignored;
    std::filesystem::remove(*folder / name, ignored);
  }
}

Result<nlohmann::ordered_json> apply_windows_rounded_corners(platform::App& app,
                                                             const platform::InvokeRequest& request) {
  if (platform::Window* window = app.backend().find_window(request.window)) platform::request_rounded_corners(*window);
  return nullptr;
}

Result<PersistedWindowSize> persisted_window_size_from_json(std::string_view text) {
  const StrictJson parsed = QUILLO_TRY(parse_json_strict(text));
  // {"width":900,"width":1000} is refused here, since neither value could be preferred.
  if (!parsed.duplicates.empty()) return fail("duplicate member `" + parsed.duplicates.front().back() + "`");
  const nlohmann::json& value = parsed.value;
  PersistedWindowSize size;
  if (value.is_object()) {
    // An absent member and a null one both leave the side empty, and other members are ignored.
    if (auto width = value.find("width"); width != value.end()) size.width = QUILLO_TRY(size_member(*width));
    if (auto height = value.find("height"); height != value.end()) size.height = QUILLO_TRY(size_member(*height));
    return size;
  }
  if (value.is_array()) {
    if (value.size() != 2) return fail("a size array has exactly two elements");
    size.width = QUILLO_TRY(size_member(value[0]));
    size.height = QUILLO_TRY(size_member(value[1]));
    return size;
  }
  return fail("a size is an object or an array");
}

void restore_main_window_size(platform::App& app, const StorageReader& read) {
  // A missing value and a failed read both count as empty.
  auto value = [&read](std::string_view key) -> std::string {
    auto stored = read(key);
    if (!stored || !*stored) return {};
    return std::string(trim_text(**stored));
  };
  for (const char* key : {"access_token", "refresh_token", "user_sig", "im_user_id"})
    if (value(key).empty()) return;
  if (const std::string grant = value("last_grant_type"); grant == "frontendScanLogin" || grant == "frontendEmail")
    return;
  if (value("auto_login_enabled") != "1") return;
  const std::string auto_user = value("auto_login_user_id");
  // The empty test matters: two missing ids both read as empty text and would otherwise count as
  // equal.
  if (auto_user.empty() || auto_user != value("active_user_id")) return;

  auto stored = read("ui_main_window_size_");
  if (!stored || !*stored) return;
  auto size = persisted_window_size_from_json(trim_text(**stored));
  // Parsing accepts [1200, null], but a restore needs both sides.
  if (!size || !size->width || !size->height) return;
  const double width = *size->width, height = *size->height;
  if (!std::isfinite(width) || !std::isfinite(height) || width < kSmallestRestoredSide ||
      height < kSmallestRestoredSide)
    return;

  platform::Window* main = app.backend().find_window("main");
  if (!main) return;
  // The sign-in limits are replaced before the new size is set; centring comes last because the
  // position depends on the size.
  main->set_resizable(true);
  main->set_min_size(kWorkspaceMinSize);
  main->set_size({std::round(width), std::round(height)});
  main->center();
}

}  // namespace quillo::shell
