/*
 * Answers the page's commands for app identity, events and logging, and offers a plugin that
 * rejects whatever it is asked. The first three are command tables handed to TablePlugin, which
 * looks up the name and runs the body. A body decodes its arguments first and leaves early through
 * QUILLO_TRY on a bad one, so App or the log is reached only with decoded values. Listening state
 * is not kept here: listen and unlisten pass it on to App.
 */
#include "platform/plugins/core_plugins.h"

#include "common/log.h"

#include "platform/plugins/plugin_support.h"

namespace quillo::platform::plugins {
namespace {

using Json = nlohmann::json;

Result<std::string> text_arg(const InvokeRequest& request, const char* key) { return CommandArgs(request).text(key); }

// A missing payload becomes a JSON null, so an event can be emitted without one, whereas
// text_arg() reports a missing key as a failure.
Json payload_arg(const InvokeRequest& request) {
  auto found = request.args.find("payload");
  return found == request.args.end() ? Json() : *found;
}

// The handler number from the request doubles as the listener's id: it is returned unchanged, and
// unlisten() expects an id of that kind as `eventId`.
Result<Json> listen(App& app, const InvokeRequest& request) {
  const CommandArgs args(request);
  const std::string event = QUILLO_TRY(args.text("event"));
  // An absent target reaches App as an empty string.
  const std::string target = QUILLO_TRY(args.optional_text("target")).value_or("");
  const int64_t handler = QUILLO_TRY(args.integer("handler"));
  app.listen(request.window, handler, event, target);
  return handler;
}

Result<Json> unlisten(App& app, const InvokeRequest& request) {
  const CommandArgs args(request);
  // The event name must be present and be text, but its value is dropped: the listener is found by
  // window and id.
  QUILLO_TRY(args.text("event"));
  app.unlisten(request.window, QUILLO_TRY(args.integer("eventId")));
  return nullptr;
}

}  // namespace

std::unique_ptr<Plugin> app_plugin() {
  CommandTable table;
  table.sync = {
      {"version", [](App& app, const InvokeRequest&) -> Result<Json> { return app.info().version; }},
      {"name", [](App& app, const InvokeRequest&) -> Result<Json> { return app.info().name; }},
      {"identifier", [](App& app, const InvokeRequest&) -> Result<Json> { return app.info().identifier; }},
  };
  table.unavailable = {"bundle_type", "framework_version", "register_listener", "remove_listener"};
  return std::make_unique<TablePlugin>("app", std::move(table));
}

std::unique_ptr<Plugin> event_plugin() {
  CommandTable table;
  table.sync = {
      {"emit",
       [](App& app, const InvokeRequest& request) -> Result<Json> {
         app.emit(QUILLO_TRY(text_arg(request, "event")), payload_arg(request));
         return nullptr;
       }},
      {"emit_to",
       [](App& app, const InvokeRequest& request) -> Result<Json> {
         // Read in a statement of its own, so a request that lacks both names fails on `target`.
         const std::string target = QUILLO_TRY(text_arg(request, "target"));
         app.emit_to(target, QUILLO_TRY(text_arg(request, "event")), payload_arg(request));
         return nullptr;
       }},
      {"listen", listen},
      {"unlisten", unlisten},
  };
  return std::make_unique<TablePlugin>("event", std::move(table));
}

std::unique_ptr<Plugin> log_plugin() {
  CommandTable table;
  table.sync = {
      {"log",
       [](App&, const InvokeRequest& request) -> Result<Json> {
         const CommandArgs args(request);
         // The page's levels: 1 trace, 2 debug, 3 info, 4 warn, 5 error.
         const int64_t level = QUILLO_TRY(args.integer("level"));
         // This check also guards the array index below: level 1 picks levels[0] and level 5 picks
         // levels[4], while 0 or 6 would fall outside.
         if (level < 1 || level > 5) return fail(args.failure("level", "expected a level from 1 to 5"));
         const std::string message = QUILLO_TRY(args.text("message"));
         const std::string location = QUILLO_TRY(args.optional_text("location")).value_or("");
         static constexpr log::Level levels[] = {log::Level::Trace, log::Level::Debug, log::Level::Info,
                                                 log::Level::Warn, log::Level::Error};
         // A location of "main.js" is logged under "webview:main.js", and none under plain
         // "webview".
         log::write(levels[level - 1], location.empty() ? "webview" : "webview:" + location, message);
         return nullptr;
       }},
  };
  return std::make_unique<TablePlugin>("log", std::move(table));
}

std::unique_ptr<Plugin> unavailable_plugin(std::string name) {
  class Unavailable final : public Plugin {
   public:
    explicit Unavailable(std::string name) : name_(std::move(name)) {}
    std::string_view name() const override { return name_; }
    void invoke(App&, const InvokeRequest& request, std::string_view, Responder responder) override {
      responder.reject(unavailable_text(request.cmd));
    }

   private:
    std::string name_;
  };
  return std::make_unique<Unavailable>(std::move(name));
}

}  // namespace quillo::platform::plugins
