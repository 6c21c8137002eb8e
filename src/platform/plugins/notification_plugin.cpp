/*
 * Lets the page show desktop notifications and answers its permission questions with fixed values.
 * The permission commands answer at once, while notify() hands the text to the backend's notifier
 * and answers from its callback.
 */
#include "platform/plugins/plugin_support.h"
#include "platform/plugins/plugins.h"

namespace quillo::platform::plugins {
namespace {

using Json = nlohmann::json;

// The desktop asks no permission for notifications.
constexpr const char* kGranted = "granted";

// {options: {title, body?}}
void notify(App& app, const InvokeRequest& request, Responder responder) {
  // Each failure is passed to the responder by hand, because this body returns nothing that could
  // carry an error. Every path that returns early has to reject first, or the page would get no
  // answer.
  const CommandArgs args(request);
  auto options = args.optional_object("options");
  if (!options) return responder.reject(options.error());
  const OptionReader reader(args, "options", *options);
  auto title = reader.text("title");
  if (!title) return responder.reject(title.error());
  // An absent or null title ends here; an empty string counts as present and goes through.
  if (!*title) return responder.reject(reader.failure("title", "missing"));
  auto body = reader.text("body");
  if (!body) return responder.reject(body.error());
  // The responder is captured by value, so the callback can still answer after this function has
  // returned.
  app.backend().notifier().notify({**title, *body}, [responder](Status status) {
    if (!status) return responder.reject(status.error());
    responder.resolve(nullptr);
  });
}

}  // namespace

std::unique_ptr<Plugin> notification_plugin() {
  CommandTable table;
  table.sync = {
      {"is_permission_granted", [](App&, const InvokeRequest&) -> Result<Json> { return true; }},
      {"request_permission", [](App&, const InvokeRequest&) -> Result<Json> { return kGranted; }},
      {"permission_state", [](App&, const InvokeRequest&) -> Result<Json> { return kGranted; }},
  };
  table.async = {{"notify", notify}};
  table.unavailable = {
      "batch",       "cancel",        "check_permissions",     "create_channel",    "delete_channel", "get_active",
      "get_pending", "list_channels", "register_action_types", "register_listener", "remove_active",  "show"};
  return std::make_unique<TablePlugin>("notification", std::move(table));
}

}  // namespace quillo::platform::plugins
