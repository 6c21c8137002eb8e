#pragma once
// Bringing a window to the front and the main window's close behaviour.
#include <nlohmann/json.hpp>
#include <string>

#include "common/result.h"
#include "platform/core/app.h"

namespace quillo::shell {

// True when the window was found and brought up; labels are used untrimmed.
// Topmost for about 160 ms, released by a timer on the event loop.
bool bring_window_to_front(platform::App& app, const std::string& label);

Result<nlohmann::ordered_json> bring_window_to_front_command(platform::App& app,
                                                             const platform::InvokeRequest& request);
Result<nlohmann::ordered_json> set_main_window_close_behavior(platform::App& app,
                                                              const platform::InvokeRequest& request);
Result<nlohmann::ordered_json> apply_main_window_close_behavior(platform::App& app,
                                                                const platform::InvokeRequest& request);

}  // namespace quillo::shell
