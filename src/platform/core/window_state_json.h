#pragma once
#include <nlohmann/json.hpp>

#include "platform/core/window.h"

namespace quillo::platform {

// camelCase JSON of a window's state, as the driver reports it.
nlohmann::json to_json(const WindowState& state);

}  // namespace quillo::platform
