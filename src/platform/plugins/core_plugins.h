#pragma once
// The framework's built-in plugins that the page's bridge module relies on.
#include <memory>
#include <string>

#include "platform/core/app.h"

namespace quillo::platform::plugins {

// "plugin:app|version", "|name", "|identifier".
std::unique_ptr<Plugin> app_plugin();
// "plugin:event|emit" {event, payload}, "|emit_to" {target, event, payload},
// "|listen" {event, target?, handler} and "|unlisten" {event, eventId}: what the
// page listens for, so that window events reach only pages that asked for them.
std::unique_ptr<Plugin> event_plugin();
// A plugin whose commands are not available in this build: every command answers
// a clear error instead of being accepted silently.
// "plugin:log|log" {level 1..5, message, location?}: the page's records into the shell's log.
std::unique_ptr<Plugin> log_plugin();
std::unique_ptr<Plugin> unavailable_plugin(std::string name);

}  // namespace quillo::platform::plugins
