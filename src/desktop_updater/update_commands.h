#pragma once
// The front end's two update commands. Both run as run-time tasks and reach the
// managed state PendingDesktopUpdate (argument "pending") and UpdaterComponent.
#include <nlohmann/json.hpp>

#include "common/result.h"
#include "platform/core/app.h"
#include "platform/core/command_table.h"

namespace quillo::desktop_updater {

// {manifestUrl}: checks that https address; answers {"version","notes"} or null
// and keeps the update found (or none) as the pending one.
Result<nlohmann::ordered_json> desktop_update_check(platform::App& app, const platform::InvokeRequest& request);

// {onEvent}: downloads the pending update with "started"/"progress"/"finished"
// messages on the channel, verifies its signature and starts its installer, which
// ends the process. Answers only when something failed.
Result<nlohmann::ordered_json> desktop_update_install(platform::App& app, const platform::InvokeRequest& request);

// The two commands as the dispatcher registers them.
platform::CommandTable desktop_update_command_table();

}  // namespace quillo::desktop_updater
