#pragma once
// A backend without a display: windows and pages are records. C++ tests drive it
// in-process; the driver drives it over stdin/stdout.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/backend.h"

namespace quillo::platform::headless {

class HeadlessLoop final : public EventLoop {
 public:
  HeadlessLoop() = default;
  ~HeadlessLoop() override;
  HeadlessLoop(const HeadlessLoop&) = delete;
  HeadlessLoop& operator=(const HeadlessLoop&) = delete;

  void post(std::function<void()> task) override;
  void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override;
  void exit(int code) override;
  // Runs tasks on the calling thread until exit() is called; returns its code.
  int run();
  // Runs the tasks that are due, and those they post, until none is left; an
  // exit request does not stop it (in-process tests).
  void run_pending();
  // While no task is due, run() waits for input on `fd` too and calls `on_input`
  // on its own thread when there is some (or its end), so input needs no thread
  // of its own and no hand-over. One descriptor; unwatch_input() ends it.
  void watch_input(int fd, std::function<void()> on_input);
  void unwatch_input();

 private:
  using Clock = std::chrono::steady_clock;
  // Wakes run() from a post of another thread: the condition variable, or the
  // wake descriptor while run() waits in poll().
  void wake(std::unique_lock<std::mutex>& lock);
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::multimap<Clock::time_point, std::function<void()>> timers_;
  std::optional<int> exit_code_;
  int input_fd_ = -1;
  std::function<void()> on_input_;
  int wake_fd_ = -1;      // an eventfd, made with the first watch
  bool polling_ = false;  // run() waits in poll()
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
  // A dialog opened: {"dialog": id, "window": label or null, "type": ..., the options}.
  // True: the observer answers it later (HeadlessBackend::answer_dialog); false: the
  // backend gives the cancel answer at once.
  virtual bool dialog_opened(const nlohmann::ordered_json& /*dialog*/) { return false; }
  virtual void notified(const Notification& /*notification*/) {}
  virtual void spawned(const std::string& /*program*/, const std::vector<std::string>& /*arguments*/) {}
};

class HeadlessBackend;

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(HeadlessBackend& backend, WindowState state, std::filesystem::path data_directory)
      : backend_(backend), state_(std::move(state)), data_directory_(std::move(data_directory)) {}
  const std::string& label() const override { return state_.label; }
  WindowState state() const override { return state_; }
  const std::filesystem::path& data_directory() const override { return data_directory_; }
  void show() override;
  void hide() override;
  void set_size(Size size) override;
  void set_min_size(std::optional<Size> size) override;
  void set_max_size(std::optional<Size> size) override;
  void set_position(Point position) override;
  void set_resizable(bool resizable) override;
  void set_decorations(bool decorations) override;
  void set_shadow(bool shadow) override;
  void set_always_on_top(bool always_on_top) override;
  void set_enabled(bool enabled) override;
  void minimize() override;
  void unminimize() override;
  void maximize() override;
  void unmaximize() override;
  void focus() override;
  void center() override;
  void request_user_attention(std::optional<Attention> attention) override;
  Status start_dragging() override;
  void close() override;
  // The window system took the focus away (another window, the user).
  void blur();
  void set_url(const std::string& url);

  // The screen that centring uses, in logical pixels.
  static constexpr Size kScreen{1920, 1080};

 private:
  // Applies `change` and reports the new state when it differs.
  template <class F>
  void update(F&& change);
  HeadlessBackend& backend_;
  WindowState state_;
  std::filesystem::path data_directory_;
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

class HeadlessBackend final : public Backend, private Dialogs, private Notifier, private ProcessRunner {
 public:
  explicit HeadlessBackend(std::shared_ptr<HeadlessObserver> observer = nullptr) : observer_(std::move(observer)) {}

  EventLoop& loop() override { return loop_; }
  std::string app_origin() const override { return "app://localhost"; }
  Result<Window*> create_window(const WindowOptions& options) override;
  Window* find_window(std::string_view label) override;
  std::vector<Window*> windows() override;
  Result<Tray*> create_tray(TrayOptions options) override;
  Tray* find_tray(std::string_view id) override;
  // One screen of HeadlessWindow::kScreen at scale 1.
  std::vector<Monitor> monitors() override;
  std::optional<Point> cursor_position() override { return Point{}; }
  std::string theme() override { return "light"; }
  Dialogs& dialogs() override { return *this; }
  Notifier& notifier() override { return *this; }
  ProcessRunner& processes() override { return *this; }
  void deliver(Window& window, const nlohmann::ordered_json& message) override;
  void setup_finished() override;
  std::FILE* log_console() override { return stderr; }
  int run(BackendHost& host) override;

  // The driver's input, read on the loop's thread (HeadlessLoop::watch_input).
  void watch_input(int fd, std::function<void()> on_input) { loop_.watch_input(fd, std::move(on_input)); }
  void unwatch_input() { loop_.unwatch_input(); }

  // Injection, main thread only (post() onto the loop from other threads).
  void invoke(InvokeRequest request, Responder responder);
  std::optional<Asset> asset(std::string_view path);
  void close_all_windows();
  // What the host's tray would report: a pointer event on the icon, a menu item
  // chosen. An empty id names the first tray.
  Status tray_event(std::string_view tray_id, const TrayEvent& event);
  Status menu_event(std::string_view tray_id, const std::string& item_id);
  // The user's close button: the host decides whether the window closes.
  Status request_close(std::string_view label);
  // The page of the window went to another address: a new document.
  Status navigate(std::string_view label, const std::string& url);
  // The answer to an open dialog: a boolean for a message dialog; null (cancelled),
  // a path or a list of paths for a file dialog.
  Status answer_dialog(long long id, const nlohmann::json& answer);

 private:
  friend class HeadlessWindow;
  friend class HeadlessTray;
  void window_changed(const HeadlessWindow& window, bool closed);
  HeadlessTray* tray_or_first(std::string_view tray_id);
  // Tells the host what a change meant to the page: a new size, a focus change.
  void report_change(const WindowState& before, const WindowState& after);
  void remove_window(const std::string& label);
  // Takes the focus from every window but `keep`.
  void blur_others(const HeadlessWindow* keep);

  void show_message(Window* parent, const MessageDialog& dialog, std::function<void(bool)> done) override;
  void show_file(Window* parent, const FileDialog& dialog,
                 std::function<void(std::vector<std::filesystem::path>)> done) override;
  void notify(const Notification& notification, std::function<void(Status)> done) override;
  Status spawn(const std::string& program, const std::vector<std::string>& arguments) override;
  // Reports a dialog; its answer (or the cancel answer) goes to `answer`.
  using DialogAnswer = std::function<Status(const nlohmann::json&)>;
  void open_dialog(Window* parent, nlohmann::ordered_json description, DialogAnswer answer);

  std::shared_ptr<HeadlessObserver> observer_;
  HeadlessLoop loop_;
  BackendHost* host_ = nullptr;
  std::vector<std::unique_ptr<HeadlessWindow>> windows_;  // in creation order
  std::vector<std::unique_ptr<HeadlessTray>> trays_;
  std::map<long long, DialogAnswer> open_dialogs_;
  long long next_dialog_ = 1;
};

}  // namespace quillo::platform::headless
