/*
 * Raises windows on request and handles what closing the main window means. One command stores the
 * choice in the shared MainWindowCloseBehaviorState; another carries out a given choice at once
 * without reading or changing that flag. Raising a window also leaves a timer on the event loop
 * that ends its topmost phase.
 */
#include "shell/window_commands.h"

#include "common/text.h"
#include "platform/core/command_args.h"
#include "platform/os/win32_window.h"
#include "shell/window_state.h"

namespace quillo::shell {
namespace {
constexpr std::chrono::milliseconds kTopmostPhase{160};
}

bool bring_window_to_front(platform::App& app, const std::string& label) {
  platform::Window* window = app.backend().find_window(label);
  if (!window) return false;
  window->show();
  window->unminimize();
  // Being topmost lifts the window over the others; without the timer below it would stay above
  // them for good.
  window->set_always_on_top(true);
  window->focus();
  platform::raise_native_window(*window);
  // The window may be gone when the timer fires: look it up again.
  app.loop().post_delayed(kTopmostPhase, [&app, label] {
    if (platform::Window* again = app.backend().find_window(label)) again->set_always_on_top(false);
  });
  return true;
}

Result<nlohmann::ordered_json> bring_window_to_front_command(platform::App& app,
                                                             const platform::InvokeRequest& request) {
  const std::string label = QUILLO_TRY(platform::CommandArgs(request).text("label"));
  return bring_window_to_front(app, label);
}

Result<nlohmann::ordered_json> set_main_window_close_behavior(platform::App& app,
                                                              const platform::InvokeRequest& request) {
  const std::string behavior = QUILLO_TRY(platform::CommandArgs(request).text("behavior"));
  auto& state = app.state<MainWindowCloseBehaviorState>();
  std::unique_lock lock(state.mutex, std::try_to_lock);
  // Only the main thread writes the flag; a lock held elsewhere is a broken state.
  if (!lock.owns_lock()) return fail("lock close behavior failed");
  // Any text other than "hide" turns hiding off, including an empty one; " hide " still counts
  // because of the trimming.
  state.hide_on_close = trim_text(behavior) == "hide";
  return nullptr;
}

Result<nlohmann::ordered_json> apply_main_window_close_behavior(platform::App& app,
                                                                const platform::InvokeRequest& request) {
  const std::string behavior = QUILLO_TRY(platform::CommandArgs(request).text("behavior"));
  // The same comparison as for the stored flag, so an unknown behaviour ends the process here
  // instead of failing.
  if (trim_text(behavior) != "hide") {
    app.loop().exit(0);
    return nullptr;
  }
  if (platform::Window* main = app.backend().find_window("main")) main->hide();
  return nullptr;
}

}  // namespace quillo::shell
