#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cmath>

#include "platform/window_state_json.h"

namespace quillo::platform::headless {

void HeadlessLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void HeadlessLoop::post_delayed(std::chrono::milliseconds delay, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    timers_.emplace(Clock::now() + delay, std::move(task));
  }
  wake_.notify_one();
}

void HeadlessLoop::exit(int code) {
  {
    std::lock_guard lock(mutex_);
    if (!exit_code_) exit_code_ = code;
  }
  wake_.notify_one();
}

int HeadlessLoop::run() {
  std::unique_lock lock(mutex_);
  while (!exit_code_) {
    const auto now = Clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
      tasks_.push_back(std::move(timers_.begin()->second));
      timers_.erase(timers_.begin());
    }
    if (tasks_.empty()) {
      if (timers_.empty())
        wake_.wait(lock);
      else
        wake_.wait_until(lock, timers_.begin()->first);
      continue;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
  return *exit_code_;
}

template <class F>
void HeadlessWindow::update(F&& change) {
  const WindowState before = state_;
  change(state_);
  // A window system keeps a window within its size limits.
  if (state_.min_size) {
    state_.inner_size.width = std::max(state_.inner_size.width, state_.min_size->width);
    state_.inner_size.height = std::max(state_.inner_size.height, state_.min_size->height);
  }
  if (state_.max_size) {
    state_.inner_size.width = std::min(state_.inner_size.width, state_.max_size->width);
    state_.inner_size.height = std::min(state_.inner_size.height, state_.max_size->height);
  }
  if (to_json(before) != to_json(state_)) backend_.window_changed(*this, false);
}

void HeadlessWindow::show() {
  update([](WindowState& s) { s.visible = true; });
}

void HeadlessWindow::hide() {
  update([](WindowState& s) {
    s.visible = false;
    s.focused = false;
  });
}

void HeadlessWindow::set_size(Size size) {
  update([&](WindowState& s) { s.inner_size = size; });
}

void HeadlessWindow::set_min_size(std::optional<Size> size) {
  update([&](WindowState& s) { s.min_size = size; });
}

void HeadlessWindow::set_resizable(bool resizable) {
  update([&](WindowState& s) { s.resizable = resizable; });
}

void HeadlessWindow::set_decorations(bool decorations) {
  update([&](WindowState& s) { s.decorations = decorations; });
}

void HeadlessWindow::set_shadow(bool shadow) {
  update([&](WindowState& s) { s.shadow = shadow; });
}

void HeadlessWindow::set_always_on_top(bool always_on_top) {
  update([&](WindowState& s) { s.always_on_top = always_on_top; });
}

void HeadlessWindow::minimize() {
  update([](WindowState& s) {
    s.minimized = true;
    s.focused = false;
  });
}

void HeadlessWindow::unminimize() {
  update([](WindowState& s) { s.minimized = false; });
}

void HeadlessWindow::focus() {
  update([](WindowState& s) { s.focused = s.visible && !s.minimized; });
}

void HeadlessWindow::center() {
  update([](WindowState& s) {
    s.x = std::round((kScreen.width - s.inner_size.width) / 2);
    s.y = std::round((kScreen.height - s.inner_size.height) / 2);
  });
}

void HeadlessWindow::close() {
  const std::string label = state_.label;
  backend_.window_changed(*this, true);
  backend_.remove_window(label);  // destroys this
}

HeadlessTray::HeadlessTray(HeadlessBackend& backend, TrayOptions options)
    : backend_(backend), options_(std::move(options)), image_(options_.image) {
  state_.id = options_.id;
  state_.tooltip = options_.tooltip;
  state_.has_image = image_.has_value();
  state_.menu = options_.menu;
}

void HeadlessTray::set_image(const std::optional<RgbaImage>& image) {
  image_ = image;
  state_.has_image = image.has_value();
  changed();
}

void HeadlessTray::set_tooltip(const std::string& tooltip) {
  state_.tooltip = tooltip;
  changed();
}

void HeadlessTray::set_title(const std::optional<std::string>& title) {
  state_.title = title;
  changed();
}

void HeadlessTray::changed() {
  if (backend_.observer_) backend_.observer_->tray_changed(state_);
}

Result<Window*> HeadlessBackend::create_window(const WindowOptions& options) {
  if (find_window(options.label)) return fail("a window with label `" + options.label + "` already exists");
  WindowState state;
  state.label = options.label;
  state.url = options.url;
  state.title = options.title;
  state.inner_size = options.inner_size;
  state.min_size = options.min_size;
  state.max_size = options.max_size;
  state.resizable = options.resizable;
  state.decorations = options.decorations;
  state.shadow = options.shadow;
  state.visible = options.visible;
  state.always_on_top = options.always_on_top;
  state.focused = options.visible;
  windows_.push_back(std::make_unique<HeadlessWindow>(*this, std::move(state)));
  if (options.center) windows_.back()->center();
  window_changed(*windows_.back(), false);
  return windows_.back().get();
}

Result<Tray*> HeadlessBackend::create_tray(TrayOptions options) {
  if (find_tray(options.id)) return fail("a tray icon with id `" + options.id + "` already exists");
  trays_.push_back(std::make_unique<HeadlessTray>(*this, std::move(options)));
  trays_.back()->changed();
  return trays_.back().get();
}

Tray* HeadlessBackend::find_tray(std::string_view id) {
  for (auto& tray : trays_)
    if (tray->id() == id) return tray.get();
  return nullptr;
}

Status HeadlessBackend::tray_event(std::string_view tray_id, const TrayEvent& event) {
  auto* tray = static_cast<HeadlessTray*>(find_tray(tray_id));
  if (!tray) return fail("no tray icon `" + std::string(tray_id) + "`");
  if (tray->options().on_event) tray->options().on_event(event);
  return {};
}

Status HeadlessBackend::menu_event(std::string_view tray_id, const std::string& item_id) {
  auto* tray = static_cast<HeadlessTray*>(find_tray(tray_id));
  if (!tray) return fail("no tray icon `" + std::string(tray_id) + "`");
  if (tray->options().on_menu) tray->options().on_menu(item_id);
  return {};
}

Window* HeadlessBackend::find_window(std::string_view label) {
  auto found = std::find_if(windows_.begin(), windows_.end(), [&](auto& w) { return w->label() == label; });
  return found == windows_.end() ? nullptr : found->get();
}

std::vector<Window*> HeadlessBackend::windows() {
  std::vector<Window*> result;
  for (auto& window : windows_) result.push_back(window.get());
  return result;
}

void HeadlessBackend::deliver(Window& window, const nlohmann::ordered_json& message) {
  if (observer_) observer_->delivered(window.label(), message);
}

void HeadlessBackend::setup_finished() {
  if (observer_) observer_->ready();
}

int HeadlessBackend::run(BackendHost& host) {
  host_ = &host;
  // Ready before anything queued: requests that arrived early wait for setup.
  host_->on_ready();
  const int code = loop_.run();
  host_ = nullptr;
  if (observer_) observer_->exiting(code);
  return code;
}

void HeadlessBackend::invoke(InvokeRequest request, Responder responder) {
  if (!host_) return responder.reject("the application is not running");
  host_->on_invoke(std::move(request), std::move(responder));
}

std::optional<Asset> HeadlessBackend::asset(std::string_view path) {
  if (!host_) return std::nullopt;
  return host_->on_asset(path);
}

void HeadlessBackend::close_all_windows() {
  // Closing the last window ends the loop through the host; with none open we end it here.
  if (windows_.empty()) return loop_.exit(0);
  while (!windows_.empty()) windows_.back()->close();
}

void HeadlessBackend::window_changed(const HeadlessWindow& window, bool closed) {
  if (observer_) observer_->window_changed(window.state(), closed);
}

void HeadlessBackend::remove_window(const std::string& label) {
  auto found = std::find_if(windows_.begin(), windows_.end(), [&](auto& w) { return w->label() == label; });
  if (found == windows_.end()) return;
  auto keep_alive = std::move(*found);  // this window's close() is still on the stack
  windows_.erase(found);
  if (host_) host_->on_window_closed(label);
  loop_.post([doomed = std::shared_ptr<HeadlessWindow>(std::move(keep_alive))] {});
}

}  // namespace quillo::platform::headless
