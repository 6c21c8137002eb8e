/*
 * Connects the pages a backend carries with the code that answers them. AppBuilder collects state,
 * plugins, handler and setup hook, and build() moves them into an App; run() then gives control to
 * the backend, which calls back through the on_ functions. Requests go through on_invoke and
 * invoke to a plugin or the handler, which get a Responder to answer with. Events and channel
 * messages travel the other way, through the backend's deliver. The listeners_ list decides which
 * pages get window events and whether a close request is put to a page first.
 */
#include "platform/core/app.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace quillo::platform {

void StateRegistry::insert(std::type_index type, std::any value, const char* name) {
  // emplace would silently keep the first value, so a second one for the same type ends the
  // process instead.
  if (values_.contains(type)) {
    std::fprintf(stderr, "state for type %s is already managed\n", name);
    std::abort();
  }
  values_.emplace(type, std::move(value));
}

const std::any& StateRegistry::lookup(std::type_index type, const char* name) const {
  auto found = values_.find(type);
  // get() hands out a reference and cannot report a missing value, so state must be managed before
  // its first use.
  if (found == values_.end()) {
    std::fprintf(stderr, "state for type %s was used before it was managed\n", name);
    std::abort();
  }
  return found->second;
}

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::permissions(Permissions permissions) {
  permissions_ = std::move(permissions);
  return *this;
}

Result<std::unique_ptr<App>> AppBuilder::build(std::unique_ptr<Backend> backend, AppInfo info, std::any context) {
  // Refused before the builder's parts are moved, so it keeps them; after a successful build they
  // are gone from it.
  if (!backend) return fail("no backend");
  std::unique_ptr<App> app(new App());
  app->state_ = std::move(state_);
  app->plugins_ = std::move(plugins_);
  app->invoke_handler_ = std::move(invoke_handler_);
  app->setup_ = std::move(setup_);
  app->backend_ = std::move(backend);
  app->info_ = std::move(info);
  app->context_ = std::move(context);
  app->permissions_ = std::move(permissions_);
  return app;
}

App::~App() = default;

std::string App::app_url(std::string_view path) const {
  std::string url = app_origin();
  if (!path.starts_with('/')) url += '/';
  url += path;
  return url;
}

namespace {
nlohmann::ordered_json event_message(const std::string& event, const nlohmann::ordered_json& payload) {
  return {{"kind", "event"}, {"event", event}, {"payload", payload}};
}
}  // namespace

void App::emit(const std::string& event, const nlohmann::ordered_json& payload) {
  const nlohmann::ordered_json message = event_message(event, payload);
  for (Window* window : backend_->windows()) backend_->deliver(*window, message);
}

void App::emit_to(const std::string& label, const std::string& event, const nlohmann::ordered_json& payload) {
  Window* window = backend_->find_window(label);
  if (!window) return;
  backend_->deliver(*window, event_message(event, payload));
}

Result<Channel> App::channel_from_arg(const std::string& window, const nlohmann::json& arg) {
  static constexpr std::string_view prefix = "__CHANNEL__:";
  if (!arg.is_string()) return fail("expected a channel reference");
  const auto& text = arg.get_ref<const std::string&>();
  if (!std::string_view(text).starts_with(prefix)) return fail("expected a channel reference");
  long long id = 0;
  const char* first = text.data() + prefix.size();
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, id);
  // The whole rest must be one positive number: "__CHANNEL__:7" gives 7, while "7x" leaves end
  // short of last; an empty rest, 0, -3 or a number too large for long long is refused too.
  if (error != std::errc() || end != last || first == last || id <= 0) return fail("invalid channel id");
  return Channel(*this, window, id);
}

void App::send_channel_message(const std::string& window, long long id, const nlohmann::ordered_json& message) {
  // Channels may be fed from worker threads; pages are touched on the main thread.
  loop().post([this, window, id, message] {
    // Looked up by label only when the posted task runs, as the window may have closed since; the
    // message is then dropped. The task holds this, so the App must outlive it.
    if (Window* target = backend_->find_window(window))
      backend_->deliver(*target, {{"kind", "channel"}, {"id", id}, {"message", message}});
  });
}

void Channel::send(nlohmann::ordered_json message) const { app_->send_channel_message(window_, id_, message); }

int App::run() { return backend_->run(*this); }

void App::on_ready() {
  if (!setup_) {
    backend_->setup_finished();
    return;
  }
  // A failed setup asks the loop to exit with code 101 and does not report setup_finished to the
  // backend.
  if (auto status = setup_(*this); !status) {
    std::fprintf(stderr, "Failed to setup app: %s\n", status.error().c_str());
    std::fflush(stderr);
    loop().exit(101);
    return;
  }
  backend_->setup_finished();
}

namespace {
constexpr std::string_view plugin_prefix = "plugin:";
}  // namespace

// For the shell's own commands the origin alone decides. For plugin commands the tables decide,
// with local_page as one input, and without tables nothing is refused.
std::optional<std::string> App::caller_refusal(const InvokeRequest& request) const {
  const bool local_page = request.origin == app_origin();
  if (!std::string_view(request.cmd).starts_with(plugin_prefix)) {
    if (local_page) return std::nullopt;
    return acl_refusal_text(request.cmd);
  }
  if (!permissions_) return std::nullopt;
  return permissions_->refusal(request.cmd, request.window, local_page);
}

void App::invoke(InvokeRequest request, Responder responder) {
  std::string_view cmd = request.cmd;
  if (!cmd.starts_with(plugin_prefix)) {
    if (!invoke_handler_) return responder.reject("Command " + request.cmd + " not found");
    return invoke_handler_(*this, std::move(request), std::move(responder));
  }
  std::string_view rest = cmd.substr(plugin_prefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return responder.reject("Command " + request.cmd + " not found");
  // For "plugin:app|version" these are "app" and "version". Both are views into request.cmd, so
  // request is passed on below without a move.
  const std::string_view plugin_name = rest.substr(0, bar);
  const std::string_view command = rest.substr(bar + 1);
  if (auto refusal = caller_refusal(request)) return responder.reject(std::move(*refusal));
  for (auto& plugin : plugins_) {
    if (plugin->name() == plugin_name) return plugin->invoke(*this, request, command, std::move(responder));
  }
  responder.reject("plugin " + std::string(plugin_name) + " not found");
}

void App::on_invoke(InvokeRequest request, Responder responder) {
  // Requests come from pages that may be hostile: a handler that trips over their
  // data answers an error instead of taking the process down.
  try {
    // The responder is copied, not moved, so that the catch below still has one to answer with.
    // Only what is thrown before invoke returns is caught here; work handed to another thread is
    // not covered.
    invoke(std::move(request), responder);
  } catch (const std::exception& error) {
    responder.reject(std::string("invalid request: ") + error.what());
  }
}

std::optional<Asset> App::on_asset(std::string_view path) {
  if (!asset_resolver_) return std::nullopt;
  return asset_resolver_(path);
}

void App::on_window_closed(const std::string& label) {
  // The check for remaining windows below counts on the backend having dropped the closed one from
  // windows() already.
  std::erase_if(listeners_, [&](const Listener& l) { return l.window == label; });
  // The framework's default: closing the last window ends the process with 0.
  if (backend_->windows().empty()) loop().exit(0);
}

void App::listen(const std::string& window, long long id, std::string event, std::string target) {
  // Registering an id again replaces the earlier entry, so a pair of window and id stands in the
  // list at most once.
  unlisten(window, id);
  listeners_.push_back({window, id, std::move(event), std::move(target)});
}

void App::unlisten(const std::string& window, long long id) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.window == window && l.id == id; });
}

std::vector<std::string> App::listening_windows(std::string_view event, std::string_view target) const {
  std::vector<std::string> windows;
  for (const Listener& l : listeners_) {
    // An empty target in the registration matches events about every window; the target "main"
    // matches only those about main.
    if (l.event != event || (!l.target.empty() && l.target != target)) continue;
    if (std::find(windows.begin(), windows.end(), l.window) == windows.end()) windows.push_back(l.window);
  }
  return windows;
}

void App::deliver_window_event(const char* event, const std::string& label, nlohmann::ordered_json details) {
  nlohmann::ordered_json payload = {{"label", label}};
  for (auto& [key, value] : details.items()) payload[key] = value;
  const auto message = event_message(event, payload);
  for (const std::string& listener : listening_windows(event, label))
    if (Window* window = backend_->find_window(listener)) backend_->deliver(*window, message);
}

// False means either that there is no such window or that listening pages were sent the request;
// in the second case this call leaves the window open.
bool App::request_close(const std::string& label) {
  Window* window = backend_->find_window(label);
  if (!window) return false;
  if (!on_close_requested(label)) return false;
  window->close();
  return true;
}

bool App::on_close_requested(const std::string& label) {
  // No close handling of the shell's own: without a listening page the window closes.
  if (listening_windows(kCloseRequestedEvent, label).empty()) return true;
  deliver_window_event(kCloseRequestedEvent, label, nlohmann::ordered_json::object());
  return false;
}

void App::on_window_resized(const std::string& label, Size physical_size) {
  deliver_window_event(kResizedEvent, label, {{"width", physical_size.width}, {"height", physical_size.height}});
}

void App::on_window_focus_changed(const std::string& label, bool focused) {
  deliver_window_event(kFocusChangedEvent, label, {{"focused", focused}});
}

void App::on_page_load_started(const std::string& label) {
  // The registrations belong to the page being replaced. Left in place, a stale close-requested
  // entry would make on_close_requested keep the window open for a page that is gone.
  std::erase_if(listeners_, [&](const Listener& l) { return l.window == label; });
}

void App::request_restart() {
  restart_requested_ = true;
  loop().exit(0);
}

}  // namespace quillo::platform
