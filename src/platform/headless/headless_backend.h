#pragma once
// A backend without a display: windows and pages are records. C++ tests drive it
// in-process; the driver drives it over stdin/stdout.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/backend.h"

namespace quillo::platform::headless {

class HeadlessLoop final : public EventLoop {
 public:
  void post(std::function<void()> task) override;
  void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override;
  void exit(int code) override;
  // Runs tasks on the calling thread until exit() is called; returns its code.
  int run();

 private:
  using Clock = std::chrono::steady_clock;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::multimap<Clock::time_point, std::function<void()>> timers_;
  std::optional<int> exit_code_;
};

// What the backend reports; the driver prints it, tests record it.
class HeadlessObserver {
 public:
  virtual ~HeadlessObserver() = default;
  virtual void window_changed(const WindowState& state, bool closed) = 0;
  virtual void delivered(const std::string& label, const nlohmann::json& message) = 0;
  virtual void ready() = 0;
  virtual void exiting(int /*code*/) {}
};

class HeadlessBackend;

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(HeadlessBackend& backend, WindowState state) : backend_(backend), state_(std::move(state)) {}
  const std::string& label() const override { return state_.label; }
  WindowState state() const override { return state_; }
  void show() override;
  void hide() override;
  void set_size(Size size) override;
  void center() override {}
  void close() override;

 private:
  void changed();
  HeadlessBackend& backend_;
  WindowState state_;
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(std::shared_ptr<HeadlessObserver> observer = nullptr) : observer_(std::move(observer)) {}

  EventLoop& loop() override { return loop_; }
  std::string app_origin() const override { return "app://localhost"; }
  Result<Window*> create_window(const WindowOptions& options) override;
  Window* find_window(std::string_view label) override;
  std::vector<Window*> windows() override;
  void deliver(Window& window, const nlohmann::json& message) override;
  void setup_finished() override;
  int run(BackendHost& host) override;

  // Injection, main thread only (post() onto the loop from other threads).
  void invoke(InvokeRequest request, Responder responder);
  std::optional<Asset> asset(std::string_view path);
  void close_all_windows();

 private:
  friend class HeadlessWindow;
  void window_changed(const HeadlessWindow& window, bool closed);
  void remove_window(const std::string& label);

  std::shared_ptr<HeadlessObserver> observer_;
  HeadlessLoop loop_;
  BackendHost* host_ = nullptr;
  std::vector<std::unique_ptr<HeadlessWindow>> windows_;  // in creation order
};

}  // namespace quillo::platform::headless
