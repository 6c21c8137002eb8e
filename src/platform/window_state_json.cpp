/*
 * Flattens a window snapshot into one JSON object with camelCase keys. The inner size becomes
 * top-level width and height, while the two size limits stay nested and go through a shared
 * helper.
 */
#include "platform/window_state_json.h"

namespace quillo::platform {
namespace {
// An absent limit becomes null rather than a missing key, so the object has the same keys for
// every window.
nlohmann::json size_json(const std::optional<Size>& size) {
  if (!size) return nullptr;
  return {{"width", size->width}, {"height", size->height}};
}
}  // namespace

nlohmann::json to_json(const WindowState& state) {
  return {
      {"label", state.label},
      {"url", state.url},
      {"title", state.title},
      {"width", state.inner_size.width},
      {"height", state.inner_size.height},
      {"x", state.x},
      {"y", state.y},
      {"minSize", size_json(state.min_size)},
      {"maxSize", size_json(state.max_size)},
      {"resizable", state.resizable},
      {"decorations", state.decorations},
      {"shadow", state.shadow},
      {"visible", state.visible},
      {"alwaysOnTop", state.always_on_top},
      {"focused", state.focused},
      {"minimized", state.minimized},
      {"maximized", state.maximized},
      {"scaleFactor", state.scale_factor},
  };
}

}  // namespace quillo::platform
