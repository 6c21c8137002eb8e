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
  virtual void delivered(const std::string& label, const nlohmann::ordered_json& message) = 0;
  virtual void ready() = 0;
  virtual void exiting(int /*code*/) {}
  virtual void tray_changed(const TrayState& /*state*/) {}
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
  void set_min_size(std::optional<Size> size) override;
  void set_resizable(bool resizable) override;
  void set_decorations(bool decorations) override;
  void set_shadow(bool shadow) override;
  void set_always_on_top(bool always_on_top) override;
  void minimize() override;
  void unminimize() override;
  void focus() override;
  void center() override;
  void close() override;

  // The screen that centring uses, in logical pixels.
  static constexpr Size kScreen{1920, 1080};

 private:
  // Applies `change` and reports the new state when it differs.
  template <class F>
  void update(F&& change);
  HeadlessBackend& backend_;
  WindowState state_;
};

class HeadlessTray final : public Tray {
 public:
  HeadlessTray(HeadlessBackend& backend, TrayOptions options);
  const std::string& id() const override { return options_.id; }
  TrayState state() const override { return state_; }
  void set_image(const std::optional<RgbaImage>& image) override;
  void set_tooltip(const std::string& tooltip) override;
  void set_title(const std::optional<std::string>& title) override;
  const std::optional<RgbaImage>& image() const { return image_; }
  const TrayOptions& options() const { return options_; }
  void changed();

 private:
  HeadlessBackend& backend_;
  TrayOptions options_;
  TrayState state_;
  std::optional<RgbaImage> image_;
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(std::shared_ptr<HeadlessObserver> observer = nullptr) : observer_(std::move(observer)) {}

  EventLoop& loop() override { return loop_; }
  std::string app_origin() const override { return "app://localhost"; }
  Result<Window*> create_window(const WindowOptions& options) override;
  Window* find_window(std::string_view label) override;
  std::vector<Window*> windows() override;
  Result<Tray*> create_tray(TrayOptions options) override;
  Tray* find_tray(std::string_view id) override;
  void deliver(Window& window, const nlohmann::ordered_json& message) override;
  void setup_finished() override;
  std::FILE* log_console() override { return stderr; }
  int run(BackendHost& host) override;

  // Injection, main thread only (post() onto the loop from other threads).
  void invoke(InvokeRequest request, Responder responder);
  std::optional<Asset> asset(std::string_view path);
  void close_all_windows();
  // What the host's tray would report: a pointer event on the icon, a menu item chosen.
  Status tray_event(std::string_view tray_id, const TrayEvent& event);
  Status menu_event(std::string_view tray_id, const std::string& item_id);

 private:
  friend class HeadlessWindow;
  friend class HeadlessTray;
  void window_changed(const HeadlessWindow& window, bool closed);
  void remove_window(const std::string& label);

  std::shared_ptr<HeadlessObserver> observer_;
  HeadlessLoop loop_;
  BackendHost* host_ = nullptr;
  std::vector<std::unique_ptr<HeadlessWindow>> windows_;  // in creation order
  std::vector<std::unique_ptr<HeadlessTray>> trays_;
};

}  // namespace quillo::platform::headless
