#pragma once
// Sets the web view's remembered camera and microphone decisions back to the
// default ("ask") for every origin that the application's pages can have.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/core/app.h"
#include "platform/core/media_permissions.h"

namespace quillo::shell {

// The development server's origin, where a development build's pages come from.
inline constexpr std::string_view kDevServerOrigin = "http://localhost:5173";

// The origins of one window, without repetitions: the origin of the page it shows
// (left out when `page_url` has none), `app_origin`, then the development server's.
std::vector<std::string> webview_permission_origins(std::string_view page_url, std::string_view app_origin);

// Resets the microphone, then the camera, of every window's origins in `store`.
// True when there was at least one window.
bool reset_webview_permissions(platform::App& app, platform::MediaPermissionStore& store);

Result<nlohmann::ordered_json> reset_windows_webview_permission_cache(platform::App& app,
                                                                      const platform::InvokeRequest& request);

}  // namespace quillo::shell
