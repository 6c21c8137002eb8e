#pragma once
// The framework core: managed state, plugins, the command route, events and
// channels. Backends carry windows and pages; command bodies see only this API.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "platform/core/backend.h"
#include "platform/core/command_access.h"
#include "platform/core/ipc.h"

namespace quillo::platform {

class App;

// A framework plugin answers "plugin:{name}|{command}" requests.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  virtual void invoke(App& app, const InvokeRequest& request, std::string_view command, Responder responder) = 0;
};

// A channel that a page passed as a command argument ("__CHANNEL__:<id>"). Sending
// delivers the message to that page's channel of the same id, in order.
class Channel {
 public:
  Channel(App& app, std::string window, long long id) : app_(&app), window_(std::move(window)), id_(id) {}
  void send(nlohmann::ordered_json message) const;
  long long id() const { return id_; }
  const std::string& window() const { return window_; }

 private:
  App* app_;
  std::string window_;
  long long id_;
};

// The framework's own view of the application's identity ("plugin:app|...").
struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
};

using InvokeHandler = std::function<void(App&, InvokeRequest, Responder)>;
using SetupHook = std::function<Status(App&)>;

// Type-indexed managed state: one value per type, owned by the application.
class StateRegistry {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    insert(std::type_index(typeid(T)), std::move(value), typeid(T).name());
  }
  template <class T>
  T& get() const {
    return *std::any_cast<std::shared_ptr<T>>(lookup(std::type_index(typeid(T)), typeid(T).name()));
  }
  template <class T>
  bool has() const {
    return values_.contains(std::type_index(typeid(T)));
  }

 private:
  void insert(std::type_index type, std::any value, const char* name);
  const std::any& lookup(std::type_index type, const char* name) const;
  std::unordered_map<std::type_index, std::any> values_;
};

class AppBuilder {
 public:
  template <class T>
  AppBuilder& manage(std::shared_ptr<T> value) {
    state_.manage<T>(std::move(value));
    return *this;
  }
  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  AppBuilder& invoke_handler(InvokeHandler handler);
  AppBuilder& setup(SetupHook hook);
  // The check that every "plugin:" request passes before it reaches its plugin.
  // Without tables no request is checked (bare applications of tests).
  AppBuilder& permissions(Permissions permissions);
  // Takes the application context (opaque to the framework) as std::any so the
  // platform layer does not depend on the shell's configuration types.
  Result<std::unique_ptr<App>> build(std::unique_ptr<Backend> backend, AppInfo info, std::any context);

 private:
  friend class App;
  StateRegistry state_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler invoke_handler_;
  SetupHook setup_;
  std::optional<Permissions> permissions_;
};

// Window events, delivered to the pages that listen for them; the payload names
// the window in `label`.
inline constexpr const char* kCloseRequestedEvent = "window:close-requested";
inline constexpr const char* kResizedEvent = "window:resized";
inline constexpr const char* kFocusChangedEvent = "window:focus-changed";

class App final : private BackendHost {
 public:
  using AssetResolver = std::function<std::optional<Asset>(std::string_view path)>;

  ~App() override;

  template <class T>
  T& state() const {
    return state_.get<T>();
  }
  template <class T>
  bool has_state() const {
    return state_.has<T>();
  }
  template <class T>
  void manage(std::shared_ptr<T> value) {
    state_.manage<T>(std::move(value));
  }
  template <class T>
  const T& context() const {
    return **std::any_cast<std::shared_ptr<T>>(&context_);
  }
  template <class T>
  bool has_context() const {
    const auto* held = std::any_cast<std::shared_ptr<T>>(&context_);
    return held && *held;
  }

  const AppInfo& info() const { return info_; }
  Backend& backend() { return *backend_; }
  EventLoop& loop() { return backend_->loop(); }
  std::string app_origin() const { return backend_->app_origin(); }
  // "{app origin}/{path}".
  std::string app_url(std::string_view path) const;

  void set_asset_resolver(AssetResolver resolver) { asset_resolver_ = std::move(resolver); }

  // Events: to every window, or to the window with `label`.
  // Payloads keep their member order on the way to the page.
  void emit(const std::string& event, const nlohmann::ordered_json& payload);
  void emit_to(const std::string& label, const std::string& event, const nlohmann::ordered_json& payload);

  // Decodes a channel argument sent by `window`.
  Result<Channel> channel_from_arg(const std::string& window, const nlohmann::json& arg);
  void send_channel_message(const std::string& window, long long id, const nlohmann::ordered_json& message);

  // Runs the event loop on this thread; the setup hook runs once the loop is
  // ready. Returns the exit code.
  int run();

  // Routes one request as the backend would: plugins by "plugin:" prefix (after
  // the permission check), every other name to the invoke handler.
  void invoke(InvokeRequest request, Responder responder);
  const Permissions* permissions() const { return permissions_ ? &*permissions_ : nullptr; }
  // The one caller policy: the shell's own commands answer only pages served from
  // the app origin; plugin commands also need a grant of the permission tables.
  // Nothing when the caller may run `request`, the refusal text otherwise.
  std::optional<std::string> caller_refusal(const InvokeRequest& request) const;

  // What the page in `window` listens for: `event`, about window `target` (empty:
  // any). `id` is the page's own number for the registration.
  void listen(const std::string& window, long long id, std::string event, std::string target);
  void unlisten(const std::string& window, long long id);
  // The windows whose pages listen for `event` about window `target`.
  std::vector<std::string> listening_windows(std::string_view event, std::string_view target) const;

  // A close request for window `label`, as the user's: with pages listening the
  // request goes to them and the window stays; otherwise it closes. True: closed.
  bool request_close(const std::string& label);

  // Ends the event loop; whoever ran it then starts a fresh copy of the program
  // (plugins::start_replacement) once this copy has let go of what the next needs.
  void request_restart();
  bool restart_requested() const { return restart_requested_; }

 private:
  friend class AppBuilder;
  App() = default;

  void on_ready() override;
  void on_invoke(InvokeRequest request, Responder responder) override;
  std::optional<Asset> on_asset(std::string_view path) override;
  void on_window_closed(const std::string& label) override;
  bool on_close_requested(const std::string& label) override;
  void on_window_resized(const std::string& label, Size physical_size) override;
  void on_window_focus_changed(const std::string& label, bool focused) override;
  void on_page_load_started(const std::string& label) override;
  // Sends a window event to the pages that listen for it.
  void deliver_window_event(const char* event, const std::string& label, nlohmann::ordered_json details);

  struct Listener {
    std::string window;
    long long id = 0;
    std::string event;
    std::string target;
  };

  StateRegistry state_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler invoke_handler_;
  SetupHook setup_;
  std::unique_ptr<Backend> backend_;
  AppInfo info_;
  std::any context_;
  AssetResolver asset_resolver_;
  std::optional<Permissions> permissions_;
  std::vector<Listener> listeners_;
  bool restart_requested_ = false;
};

}  // namespace quillo::platform
