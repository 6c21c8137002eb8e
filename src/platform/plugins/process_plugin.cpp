#include <limits>

#include "platform/core/launch.h"
#include "platform/plugins/plugin_support.h"
#include "platform/plugins/plugins.h"

namespace quillo::platform::plugins {
namespace {

using Json = nlohmann::json;

Result<Json> exit(App& app, const InvokeRequest& request) {
  const CommandArgs args(request);
  const int64_t code = QUILLO_TRY(args.optional_integer("code")).value_or(0);
  if (code < std::numeric_limits<int32_t>::min() || code > std::numeric_limits<int32_t>::max())
    return fail(args.failure("code", "invalid value: integer `" + std::to_string(code) + "`, expected i32"));
  app.loop().exit(static_cast<int>(code));
  return nullptr;
}

// The new copy starts only once this one has ended its loop and released what it
// holds (its instance slot), so that it can claim the same slot.
Result<Json> restart(App& app, const InvokeRequest&) {
  app.request_restart();
  return nullptr;
}

}  // namespace

Status start_replacement(App& app) {
  const auto executable = QUILLO_TRY(current_executable());
  return app.backend().processes().spawn(executable.string(), process_arguments());
}

std::unique_ptr<Plugin> process_plugin() {
  CommandTable table;
  table.sync = {{"exit", exit}, {"restart", restart}};
  return std::make_unique<TablePlugin>("process", std::move(table));
}

}  // namespace quillo::platform::plugins
