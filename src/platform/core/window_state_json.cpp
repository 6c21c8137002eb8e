/*
 * Turns a window's state into one flat JSON object in which optional values that are unset appear
 * as null instead of being left out.
 */
#include "platform/core/window_state_json.h"

namespace quillo::platform {
namespace {
nlohmann::json size_json(const std::optional<Size>& size) {
  if (!size) return nullptr;
  // The braces make an object only because both inner pairs start with a string; otherwise the
  // library would build an array.
  return {{"width", size->width}, {"height", size->height}};
}
nlohmann::json attention_json(const std::optional<Attention>& attention) {
  if (!attention) return nullptr;
  // Anything but Critical is written as "informational".
  return *attention == Attention::Critical ? "critical" : "informational";
}
}  // namespace

// An empty `parent` becomes null, not an empty string, and `width` and `height` are those of the
// inner size.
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
      {"minimizable", state.minimizable},
      {"maximizable", state.maximizable},
      {"closable", state.closable},
      {"decorations", state.decorations},
      {"shadow", state.shadow},
      {"visible", state.visible},
      {"enabled", state.enabled},
      {"alwaysOnTop", state.always_on_top},
      {"skipTaskbar", state.skip_taskbar},
      {"focused", state.focused},
      {"minimized", state.minimized},
      {"maximized", state.maximized},
      {"fullscreen", state.fullscreen},
      {"attention", attention_json(state.attention)},
      {"parent", state.parent.empty() ? nlohmann::json() : nlohmann::json(state.parent)},
      {"scaleFactor", state.scale_factor},
  };
}

}  // namespace quillo::platform
