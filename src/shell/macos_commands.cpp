/*
 * Answers the macOS-named commands without calling any platform service, so the app object is
 * ignored throughout. A call can fail only when an argument it takes does not decode. Most
 * commands with arguments share two helpers that check first and then answer, and the remaining
 * commands ignore the request too.
 */
#include "shell/macos_commands.h"

#include "platform/core/command_args.h"

namespace quillo::shell {

using platform::App;
using platform::InvokeRequest;
using Json = nlohmann::ordered_json;

namespace {
// The decoded values are dropped: decoding only makes a malformed call report an error instead of
// false. The checks run in order, so with a bad title and a bad body the title's error is
// returned.
Result<Json> notification(const InvokeRequest& request) {
  const platform::CommandArgs args(request);
  QUILLO_TRY(args.text("title"));
  QUILLO_TRY(args.text("body"));
  QUILLO_TRY(args.optional_boolean("playSound"));
  return false;
}

// The text of "kind" is not compared with anything, so every kind that decodes gets the same
// answer.
Result<Json> kind_then(const InvokeRequest& request, Json answer) {
  QUILLO_TRY(platform::CommandArgs(request).text("kind"));
  return answer;
}
}  // namespace

Result<Json> show_macos_notification(App&, const InvokeRequest& request) { return notification(request); }
Result<Json> show_macos_dev_notification(App&, const InvokeRequest& request) { return notification(request); }

Result<Json> set_macos_dock_badge(App&, const InvokeRequest& request) {
  QUILLO_TRY(platform::CommandArgs(request).integer("count"));
  return false;
}

Result<Json> open_macos_privacy_settings(App&, const InvokeRequest& request) { return kind_then(request, false); }
Result<Json> request_macos_media_permission(App&, const InvokeRequest& request) { return kind_then(request, false); }
Result<Json> get_macos_media_permission_status(App&, const InvokeRequest& request) {
  return kind_then(request, "unsupported");
}

Result<Json> can_use_macos_user_notifications(App&, const InvokeRequest&) { return false; }
Result<Json> open_macos_notification_settings(App&, const InvokeRequest&) { return false; }
Result<Json> request_macos_notification_permission(App&, const InvokeRequest&) { return false; }

Result<Json> get_macos_notification_settings_summary(App&, const InvokeRequest&) {
  return Json{{"available", false},         {"authorization_status", "unsupported"},
              {"alert_setting", "unknown"}, {"sound_setting", "unknown"},
              {"badge_setting", "unknown"}, {"notification_center_setting", "unknown"},
              {"alert_style", "unknown"}};
}

}  // namespace quillo::shell
