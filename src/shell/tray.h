#pragma once
// The tray icon "main-tray": menu, left click, hover events to window "main",
// and the two commands that blink it and show the unread count.
#include <nlohmann/json.hpp>

#include "common/result.h"
#include "platform/core/app.h"
#include "platform/core/tray.h"

namespace quillo::shell {

inline constexpr const char* kMainTrayId = "main-tray";

Status create_main_tray(platform::App& app);
// The 64x64 icon decoded from the PNG compiled into the program; decoded once.
Result<platform::RgbaImage> tray_icon_image();
void show_main_window(platform::App& app);

void tray_menu_event_handler(platform::App& app, const std::string& item_id);
void tray_icon_event_handler(platform::App& app, const platform::TrayEvent& event);

// {"phase": ..., "rect": {"x", "y", "width", "height"}} in this order.
nlohmann::ordered_json tray_hover_payload_to_json(const char* phase, const platform::TrayRect& rect);
// The display name, with " ({count} 条未读)" from one unread message on.
std::string unread_tooltip(const std::string& name, int64_t count);

Result<nlohmann::ordered_json> set_main_tray_icon_visible(platform::App& app, const platform::InvokeRequest& request);
Result<nlohmann::ordered_json> set_main_tray_unread_count(platform::App& app, const platform::InvokeRequest& request);

}  // namespace quillo::shell
