// The command dispatcher: exact names, arguments decoded by key, synchronous
// commands on the main thread and asynchronous ones as run-time tasks.
#include "shell/commands.h"

#include <functional>

#include "context/app_context.h"
#include "desktop_updater/update_commands.h"
#include "emoji_cache/emoji_commands.h"
#include "link_preview/preview_command.h"
#include "platform/core/command_args.h"
#include "shell/diagnostic_log.h"
#include "shell/instance_profile.h"
#include "shell/macos_commands.h"
#include "shell/privacy_permissions.h"
#include "shell/webview_permissions.h"
#include "shell/main_window.h"
#include "shell/tray.h"
#include "shell/window_commands.h"
#include "storage/storage_commands.h"
#include "platform/core/async_runtime.h"

namespace quillo::shell {
namespace {

using platform::App;
using platform::InvokeRequest;
using Json = nlohmann::ordered_json;
using Body = Result<Json> (*)(App&, const InvokeRequest&);

enum class Mode { Sync, Task };

struct Command {
  std::string_view name;
  Mode mode;
  Body body;
};

Result<Json> load_runtime_secret_payload(App&, const InvokeRequest&) {
  return context::build_settings().runtime_config_payload;
}

Result<Json> done(Status status) {
  if (!status) return fail(std::move(status).error());
  return nullptr;
}

Result<Json> list_remembered_accounts_body(App& app, const InvokeRequest&) { return storage::list_remembered_accounts(app); }
Result<Json> list_auth_storage_entries_body(App& app, const InvokeRequest&) { return storage::list_auth_storage_entries(app); }

Result<Json> upsert_remembered_account_body(App& app, const InvokeRequest& request) {
  const auto record = QUILLO_TRY(platform::CommandArgs(request).record<storage::RememberedAccountInput>(
      "record", [](const Json& value) { return storage::remembered_account_input_from_json(value); }));
  return done(storage::upsert_remembered_account(app, record));
}

Result<Json> delete_remembered_account_body(App& app, const InvokeRequest& request) {
  const std::string account = QUILLO_TRY(platform::CommandArgs(request).text("account"));
  return done(storage::delete_remembered_account(app, account));
}

Result<Json> set_auth_storage_value_body(App& app, const InvokeRequest& request) {
  const platform::CommandArgs args(request);
  const std::string key = QUILLO_TRY(args.text("key"));
  const std::string value = QUILLO_TRY(args.text("value"));
  return done(storage::set_auth_storage_value(app, key, value));
}

Result<Json> remove_auth_storage_key_body(App& app, const InvokeRequest& request) {
  const std::string key = QUILLO_TRY(platform::CommandArgs(request).text("key"));
  return done(storage::remove_auth_storage_key(app, key));
}

Result<Json> frontend_debug_log_body(App&, const InvokeRequest& request) {
  frontend_debug_log(QUILLO_TRY(platform::CommandArgs(request).text("message")));
  return nullptr;
}

Result<Json> media_diagnostic_log_body(App& app, const InvokeRequest& request) {
  const std::string message = QUILLO_TRY(platform::CommandArgs(request).text("message"));
  return done(media_diagnostic_log(app, message));
}

Result<Json> get_app_instance_profile_body(App& app, const InvokeRequest&) { return get_app_instance_profile(app); }

Result<Json> cache_emoji_asset_body(App& app, const InvokeRequest& request) {
  const platform::CommandArgs args(request);
  emoji_cache::CacheEmojiAssetArgs decoded;
  decoded.user_id = QUILLO_TRY(args.text("userId"));
  decoded.pack_id = QUILLO_TRY(args.optional_text("packId"));
  decoded.asset_id = QUILLO_TRY(args.text("assetId"));
  decoded.remote_url = QUILLO_TRY(args.text("remoteUrl"));
  decoded.hash = QUILLO_TRY(args.optional_text("hash"));
  decoded.asset_type = QUILLO_TRY(args.optional_text("assetType"));
  return emoji_cache::cache_emoji_asset(app, decoded);
}

Result<Json> resolve_cached_emoji_asset_body(App& app, const InvokeRequest& request) {
  const platform::CommandArgs args(request);
  emoji_cache::ResolveCachedEmojiAssetArgs decoded;
  decoded.user_id = QUILLO_TRY(args.text("userId"));
  decoded.pack_id = QUILLO_TRY(args.optional_text("packId"));
  decoded.asset_id = QUILLO_TRY(args.text("assetId"));
  return emoji_cache::resolve_cached_emoji_asset(app, decoded);
}

Result<Json> get_emoji_cache_stats_body(App& app, const InvokeRequest& request) {
  return emoji_cache::get_emoji_cache_stats(app, QUILLO_TRY(platform::CommandArgs(request).optional_text("userId")));
}

Result<Json> clear_emoji_cache_body(App& app, const InvokeRequest& request) {
  return emoji_cache::clear_emoji_cache(app, QUILLO_TRY(platform::CommandArgs(request).optional_text("userId")));
}

Result<Json> fetch_url_preview_meta_body(App&, const InvokeRequest& request) {
  return link_preview::fetch_url_preview_meta(request);
}

constexpr Body get_windows_privacy_permission_status_body = get_windows_privacy_permission_status;
constexpr Body open_windows_privacy_settings_body = open_windows_privacy_settings;
constexpr Body reset_windows_webview_permission_cache_body = reset_windows_webview_permission_cache;
constexpr Body bring_window_to_front_body = bring_window_to_front_command;
constexpr Body apply_windows_rounded_corners_body = apply_windows_rounded_corners;
constexpr Body set_main_tray_icon_visible_body = set_main_tray_icon_visible;
constexpr Body set_main_tray_unread_count_body = set_main_tray_unread_count;
constexpr Body set_main_window_close_behavior_body = set_main_window_close_behavior;
constexpr Body apply_main_window_close_behavior_body = apply_main_window_close_behavior;
constexpr Body desktop_update_check_body = desktop_updater::desktop_update_check;
constexpr Body desktop_update_install_body = desktop_updater::desktop_update_install;

constexpr Command kCommands[] = {
    {"cache_emoji_asset", Mode::Task, cache_emoji_asset_body},
    {"resolve_cached_emoji_asset", Mode::Task, resolve_cached_emoji_asset_body},
    {"get_emoji_cache_stats", Mode::Task, get_emoji_cache_stats_body},
    {"clear_emoji_cache", Mode::Task, clear_emoji_cache_body},
    {"fetch_url_preview_meta", Mode::Task, fetch_url_preview_meta_body},
    {"list_remembered_accounts", Mode::Task, list_remembered_accounts_body},
    {"list_auth_storage_entries", Mode::Task, list_auth_storage_entries_body},
    {"desktop_update_check", Mode::Task, desktop_update_check_body},
    {"desktop_update_install", Mode::Task, desktop_update_install_body},
    {"upsert_remembered_account", Mode::Sync, upsert_remembered_account_body},
    {"delete_remembered_account", Mode::Sync, delete_remembered_account_body},
    {"set_auth_storage_value", Mode::Sync, set_auth_storage_value_body},
    {"remove_auth_storage_key", Mode::Sync, remove_auth_storage_key_body},
    {"load_runtime_secret_payload", Mode::Sync, load_runtime_secret_payload},
    {"frontend_debug_log", Mode::Sync, frontend_debug_log_body},
    {"media_diagnostic_log", Mode::Sync, media_diagnostic_log_body},
    {"bring_window_to_front", Mode::Sync, bring_window_to_front_body},
    {"apply_windows_rounded_corners", Mode::Sync, apply_windows_rounded_corners_body},
    {"set_main_tray_icon_visible", Mode::Sync, set_main_tray_icon_visible_body},
    {"set_main_tray_unread_count", Mode::Sync, set_main_tray_unread_count_body},
    {"set_main_window_close_behavior", Mode::Sync, set_main_window_close_behavior_body},
    {"apply_main_window_close_behavior", Mode::Sync, apply_main_window_close_behavior_body},
    {"get_app_instance_profile", Mode::Sync, get_app_instance_profile_body},
    {"get_windows_privacy_permission_status", Mode::Sync, get_windows_privacy_permission_status_body},
    {"open_windows_privacy_settings", Mode::Sync, open_windows_privacy_settings_body},
    {"reset_windows_webview_permission_cache", Mode::Sync, reset_windows_webview_permission_cache_body},
    {"show_macos_notification", Mode::Sync, show_macos_notification},
    {"show_macos_dev_notification", Mode::Sync, show_macos_dev_notification},
    {"set_macos_dock_badge", Mode::Sync, set_macos_dock_badge},
    {"open_macos_privacy_settings", Mode::Sync, open_macos_privacy_settings},
    {"get_macos_media_permission_status", Mode::Sync, get_macos_media_permission_status},
    {"request_macos_media_permission", Mode::Sync, request_macos_media_permission},
    {"can_use_macos_user_notifications", Mode::Sync, can_use_macos_user_notifications},
    {"open_macos_notification_settings", Mode::Sync, open_macos_notification_settings},
    {"request_macos_notification_permission", Mode::Sync, request_macos_notification_permission},
    {"get_macos_notification_settings_summary", Mode::Sync, get_macos_notification_settings_summary},
};
static_assert(std::size(kCommands) == 36);

void answer(const platform::Responder& responder, Result<Json> result) {
  if (result)
    responder.resolve(std::move(*result));
  else
    responder.reject(std::move(result).error());
}

}  // namespace

std::vector<std::string_view> app_command_names() {
  std::vector<std::string_view> names;
  for (const Command& command : kCommands) names.push_back(command.name);
  return names;
}

bool app_invoke_handler(App& app, InvokeRequest& request, platform::Responder& responder) {
  const Command* command = nullptr;
  for (const Command& candidate : kCommands)
    if (candidate.name == request.cmd) command = &candidate;
  if (!command) return false;
  if (command->mode == Mode::Sync) {
    answer(responder, command->body(app, request));
    return true;
  }
  // The task owns the invocation and answers it; its handle is not kept.
  platform::AsyncRuntime::global().spawn([&app, body = command->body, request = std::move(request), responder] {
    answer(responder, body(app, request));
  });
  return true;
}

void app_invoke_handler_entry(App& app, InvokeRequest request, platform::Responder responder) {
  // Own commands answer only pages served from the app origin.
  if (request.origin != app.app_origin()) return responder.reject("Command " + request.cmd + " not allowed by ACL");
  if (!app_invoke_handler(app, request, responder)) responder.reject("Command " + request.cmd + " not found");
}

}  // namespace quillo::shell
