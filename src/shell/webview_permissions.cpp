/*
 * Works out which origins the windows' pages may have and resets the media decisions stored for
 * each. The command passes the process-wide store to the reset, which asks for a fresh origin list
 * per window; an origin shared by several windows is simply reset again.
 */
#include "shell/webview_permissions.h"

#include <algorithm>

namespace quillo::shell {

std::vector<std::string> webview_permission_origins(std::string_view page_url, std::string_view app_origin) {
  std::vector<std::string> origins;
  const auto add = [&origins](std::string_view origin) {
    // The first occurrence keeps its place: a page served from the development server, with a
    // different `app_origin`, gives two origins, not three.
    if (std::find(origins.begin(), origins.end(), origin) == origins.end()) origins.emplace_back(origin);
  };
  if (const auto page = platform::url_origin(page_url)) add(*page);
  add(app_origin);
  add(kDevServerOrigin);
  return origins;
}

bool reset_webview_permissions(platform::App& app, platform::MediaPermissionStore& store) {
  bool done = false;
  for (platform::Window* window : app.backend().windows()) {
    for (const std::string& origin : webview_permission_origins(window->state().url, app.app_origin())) {
      store.reset(origin, platform::MediaKind::Microphone);
      store.reset(origin, platform::MediaKind::Camera);
    }
    done = true;
  }
  return done;
}

Result<nlohmann::ordered_json> reset_windows_webview_permission_cache(platform::App& app,
                                                                      const platform::InvokeRequest&) {
  // The store's reset is in effect when it returns, so no pause is needed before
  // the page restarts the application.
  return reset_webview_permissions(app, platform::media_permissions());
}

}  // namespace quillo::shell
