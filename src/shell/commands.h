#pragma once
#include <string_view>
#include <vector>

#include "platform/core/app.h"

namespace quillo::shell {

// The shell's own commands. Answers "Command {} not found" for any other name;
// pages that are not served from the app origin get nothing.
void app_invoke_handler_entry(platform::App& app, platform::InvokeRequest request, platform::Responder responder);
// Returns false, without answering, when `request.cmd` names none of the commands.
bool app_invoke_handler(platform::App& app, platform::InvokeRequest& request, platform::Responder& responder);

// Every command name, in the table's order.
std::vector<std::string_view> app_command_names();

}  // namespace quillo::shell
