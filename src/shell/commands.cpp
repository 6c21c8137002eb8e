// The command dispatcher: joins the command tables of the shell and its
// subsystems, matches names exactly, runs Sync commands on the main thread, Task
// commands as run-time tasks and Network commands on the run time's network pool.
#include "shell/commands.h"

#include "desktop_updater/update_commands.h"
#include "emoji_cache/emoji_commands.h"
#include "link_preview/preview_command.h"
#include "platform/core/async_runtime.h"
#include "platform/core/command_table.h"
#include "shell/shell_commands.h"
#include "storage/storage_commands.h"

namespace quillo::shell {
namespace {

using platform::App;
using platform::CommandSpec;
using platform::InvokeRequest;
using Json = nlohmann::ordered_json;

// Every subsystem's table, in one list; built once, read by every request.
const std::vector<CommandSpec>& all_commands() {
  static const std::vector<CommandSpec> commands = [] {
    std::vector<CommandSpec> joined;
    for (platform::CommandTable table :
         {emoji_cache::emoji_cache_command_table(), link_preview::link_preview_command_table(),
          storage::storage_command_table(), desktop_updater::desktop_update_command_table(), shell_command_table()})
      joined.insert(joined.end(), table.begin(), table.end());
    return joined;
  }();
  return commands;
}

void answer(const platform::Responder& responder, Result<Json> result) {
  if (result)
    responder.resolve(std::move(*result));
  else
    responder.reject(std::move(result).error());
}

}  // namespace

std::vector<std::string_view> app_command_names() {
  std::vector<std::string_view> names;
  for (const CommandSpec& command : all_commands()) names.push_back(command.name);
  return names;
}

bool app_invoke_handler(App& app, InvokeRequest& request, platform::Responder& responder) {
  const CommandSpec* command = nullptr;
  for (const CommandSpec& candidate : all_commands())
    if (candidate.name == request.cmd) command = &candidate;
  if (!command) return false;
  if (command->mode == platform::CommandMode::Sync) {
    answer(responder, command->body(app, request));
    return true;
  }
  // The task owns the invocation and answers it; its handle is not kept.
  auto task = [&app, body = command->body, request = std::move(request), responder] {
    answer(responder, body(app, request));
  };
  auto& runtime = platform::AsyncRuntime::global();
  if (command->mode == platform::CommandMode::Network)
    runtime.spawn_network(std::move(task));
  else
    runtime.spawn(std::move(task));
  return true;
}

void app_invoke_handler_entry(App& app, InvokeRequest request, platform::Responder responder) {
  if (auto refusal = app.caller_refusal(request)) return responder.reject(std::move(*refusal));
  if (!app_invoke_handler(app, request, responder)) responder.reject("Command " + request.cmd + " not found");
}

}  // namespace quillo::shell
