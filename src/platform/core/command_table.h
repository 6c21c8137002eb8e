#pragma once
// The shape in which every subsystem exports its own commands to the dispatcher:
// one record per command. A body decodes its own arguments (CommandArgs) and
// answers a JSON value or the error text the page sees.
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "platform/core/app.h"

namespace quillo::platform {

// Sync: on the main thread inside the event loop. Task: on a worker of the run
// time, so blocking steps there go to the blocking pool. Network: on the run
// time's network pool, for commands that wait on outside servers; their blocking
// steps run in place there.
enum class CommandMode { Sync, Task, Network };

using CommandBody = Result<nlohmann::ordered_json> (*)(App&, const InvokeRequest&);

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  CommandBody body;
};

using CommandTable = std::span<const CommandSpec>;

// A command whose work answers only success or a failure text answers null.
inline Result<nlohmann::ordered_json> null_when_done(Status status) {
  if (!status) return fail(std::move(status).error());
  return nullptr;
}

}  // namespace quillo::platform
