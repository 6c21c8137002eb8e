/*
 * Gathers the shell's commands into one table that pairs each command name with its mode and
 * handler. Handlers from other headers are listed directly when their signature already fits. The
 * small functions here adapt the rest: they decode arguments, call the real function and turn its
 * outcome into a JSON answer.
 */
#include "shell/shell_commands.h"

#include "context/app_context.h"
#include "platform/core/command_args.h"
#include "shell/diagnostic_log.h"
#include "shell/instance_profile.h"
#include "shell/macos_commands.h"
#include "shell/main_window.h"
#include "shell/privacy_permissions.h"
#include "shell/tray.h"
#include "shell/webview_permissions.h"
#include "shell/window_commands.h"

namespace quillo::shell {
namespace {

using platform::App;
using platform::CommandArgs;
using platform::InvokeRequest;
using Json = nlohmann::ordered_json;

// Takes no arguments and hands the payload from the build settings to the caller unchanged.
Result<Json> load_runtime_secret_payload(App&, const InvokeRequest&) {
  return context::build_settings().runtime_config_payload;
}

// A message that does not decode returns an error before anything is logged; otherwise the answer
// is null.
Result<Json> frontend_debug_log_body(App&, const InvokeRequest& request) {
  frontend_debug_log(QUILLO_TRY(CommandArgs(request).text("message")));
  return nullptr;
}

// Here the outcome of the logging call goes through null_when_done, which makes the command's
// answer from it.
Result<Json> media_diagnostic_log_body(App& app, const InvokeRequest& request) {
  const std::string message = QUILLO_TRY(CommandArgs(request).text("message"));
  return platform::null_when_done(media_diagnostic_log(app, message));
}

// Exists only to fit the table's signature, since get_app_instance_profile takes no request.
Result<Json> get_app_instance_profile_body(App& app, const InvokeRequest&) { return get_app_instance_profile(app); }

using enum platform::CommandMode;
// The text in each row is separate from the function's name, so renaming a handler leaves the
// command name as it was. Every row is Sync. A new command needs a row here to be part of the
// table.
constexpr platform::CommandSpec kCommands[] = {
    {"load_runtime_secret_payload", Sync, load_runtime_secret_payload},
    {"frontend_debug_log", Sync, frontend_debug_log_body},
    {"media_diagnostic_log", Sync, media_diagnostic_log_body},
    {"bring_window_to_front", Sync, bring_window_to_front_command},
    {"apply_windows_rounded_corners", Sync, apply_windows_rounded_corners},
    {"set_main_tray_icon_visible", Sync, set_main_tray_icon_visible},
    {"set_main_tray_unread_count", Sync, set_main_tray_unread_count},
    {"set_main_window_close_behavior", Sync, set_main_window_close_behavior},
    {"apply_main_window_close_behavior", Sync, apply_main_window_close_behavior},
    {"get_app_instance_profile", Sync, get_app_instance_profile_body},
    {"get_windows_privacy_permission_status", Sync, get_windows_privacy_permission_status},
    {"open_windows_privacy_settings", Sync, open_windows_privacy_settings},
    {"reset_windows_webview_permission_cache", Sync, reset_windows_webview_permission_cache},
    {"show_macos_notification", Sync, show_macos_notification},
    {"show_macos_dev_notification", Sync, show_macos_dev_notification},
    {"set_macos_dock_badge", Sync, set_macos_dock_badge},
    {"open_macos_privacy_settings", Sync, open_macos_privacy_settings},
    {"get_macos_media_permission_status", Sync, get_macos_media_permission_status},
    {"request_macos_media_permission", Sync, request_macos_media_permission},
    {"can_use_macos_user_notifications", Sync, can_use_macos_user_notifications},
    {"open_macos_notification_settings", Sync, open_macos_notification_settings},
    {"request_macos_notification_permission", Sync, request_macos_notification_permission},
    {"get_macos_notification_settings_summary", Sync, get_macos_notification_settings_summary},
};

}  // namespace

// The array has static storage, so the returned table stays usable even if it only refers to the
// rows.
platform::CommandTable shell_command_table() { return kCommands; }

}  // namespace quillo::shell
