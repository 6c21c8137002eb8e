#pragma once
#include "common/result.h"
#include "platform/core/app.h"

namespace quillo::shell {

// Runs once when the event loop is ready, before the first window exists.
Status app_setup_hook(platform::App& app);

}  // namespace quillo::shell
