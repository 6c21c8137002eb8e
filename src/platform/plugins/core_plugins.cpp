#include "platform/plugins/core_plugins.h"

#include <functional>
#include <map>

namespace quillo::platform::plugins {
namespace {

using Handler = std::function<Result<nlohmann::json>(App&, const InvokeRequest&)>;

// A plugin of synchronous commands, looked up by exact name.
class TablePlugin final : public Plugin {
 public:
  TablePlugin(std::string name, std::map<std::string, Handler, std::less<>> commands)
      : name_(std::move(name)), commands_(std::move(commands)) {}
  std::string_view name() const override { return name_; }
  void invoke(App& app, const InvokeRequest& request, std::string_view command, Responder responder) override {
    auto found = commands_.find(command);
    if (found == commands_.end()) return responder.reject("Command " + request.cmd + " not found");
    auto result = found->second(app, request);
    if (!result) return responder.reject(std::move(result).error());
    responder.resolve(std::move(*result));
  }

 private:
  std::string name_;
  std::map<std::string, Handler, std::less<>> commands_;
};

Result<std::string> text_arg(const InvokeRequest& request, const char* key) {
  auto found = request.args.find(key);
  if (found == request.args.end() || !found->is_string())
    return fail("invalid args `" + std::string(key) + "` for command `" + request.cmd + "`: expected a string");
  return found->get<std::string>();
}

nlohmann::json payload_arg(const InvokeRequest& request) {
  auto found = request.args.find("payload");
  return found == request.args.end() ? nlohmann::json() : *found;
}

}  // namespace

std::unique_ptr<Plugin> app_plugin() {
  return std::make_unique<TablePlugin>(
      "app", std::map<std::string, Handler, std::less<>>{
                 {"version", [](App& app, const InvokeRequest&) -> Result<nlohmann::json> { return app.info().version; }},
                 {"name", [](App& app, const InvokeRequest&) -> Result<nlohmann::json> { return app.info().name; }},
                 {"identifier", [](App& app, const InvokeRequest&) -> Result<nlohmann::json> { return app.info().identifier; }},
             });
}

std::unique_ptr<Plugin> event_plugin() {
  return std::make_unique<TablePlugin>(
      "event", std::map<std::string, Handler, std::less<>>{
                   {"emit",
                    [](App& app, const InvokeRequest& request) -> Result<nlohmann::json> {
                      app.emit(QUILLO_TRY(text_arg(request, "event")), payload_arg(request));
                      return nullptr;
                    }},
                   {"emit_to",
                    [](App& app, const InvokeRequest& request) -> Result<nlohmann::json> {
                      const std::string target = QUILLO_TRY(text_arg(request, "target"));
                      app.emit_to(target, QUILLO_TRY(text_arg(request, "event")), payload_arg(request));
                      return nullptr;
                    }},
               });
}

std::unique_ptr<Plugin> unavailable_plugin(std::string name) {
  class Unavailable final : public Plugin {
   public:
    explicit Unavailable(std::string name) : name_(std::move(name)) {}
    std::string_view name() const override { return name_; }
    void invoke(App&, const InvokeRequest& request, std::string_view, Responder responder) override {
      responder.reject("Command " + request.cmd + " is not available in this build");
    }

   private:
    std::string name_;
  };
  return std::make_unique<Unavailable>(std::move(name));
}

}  // namespace quillo::platform::plugins
