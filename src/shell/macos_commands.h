#pragma once
// Commands of the macOS build. Here they decode their arguments like any
// command and give fixed answers.
#include <nlohmann/json.hpp>

#include "common/result.h"
#include "platform/core/app.h"

namespace quillo::shell {

using MacosCommand = Result<nlohmann::ordered_json>(platform::App&, const platform::InvokeRequest&);
MacosCommand show_macos_notification;
MacosCommand show_macos_dev_notification;
MacosCommand set_macos_dock_badge;
MacosCommand open_macos_privacy_settings;
MacosCommand get_macos_media_permission_status;
MacosCommand request_macos_media_permission;
MacosCommand can_use_macos_user_notifications;
MacosCommand open_macos_notification_settings;
MacosCommand request_macos_notification_permission;
MacosCommand get_macos_notification_settings_summary;

}  // namespace quillo::shell
