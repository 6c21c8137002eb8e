#include "platform/headless/headless_backend.h"

#include <algorithm>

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

void HeadlessWindow::show() {
  state_.visible = true;
  changed();
}

void HeadlessWindow::hide() {
  state_.visible = false;
  state_.focused = false;
  changed();
}

void HeadlessWindow::set_size(Size size) {
  state_.inner_size = size;
  changed();
}

void HeadlessWindow::close() {
  const std::string label = state_.label;
  backend_.window_changed(*this, true);
  backend_.remove_window(label);  // destroys this
}

void HeadlessWindow::changed() { backend_.window_changed(*this, false); }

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
  window_changed(*windows_.back(), false);
  return windows_.back().get();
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

void HeadlessBackend::deliver(Window& window, const nlohmann::json& message) {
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
