#pragma once
#include "platform/app.h"

namespace quillo {

// Every command name that is not a plugin command comes here.
void app_invoke_handler(platform::App& app, platform::InvokeRequest request, platform::Responder responder);
void app_invoke_handler_entry(platform::App& app, platform::InvokeRequest request, platform::Responder responder);

}  // namespace quillo
