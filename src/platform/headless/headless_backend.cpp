/*
 * Keeps windows, trays and dialogs as plain records and reports what happens to them to an
 * optional observer, and to the host for size, focus, page loads and closing. A loop runs posted
 * tasks, due timers and input from one descriptor on the thread that calls run(). Its queues sit
 * behind a mutex, so other threads may post; the records have no lock and belong to the loop's
 * thread. The host is known only while run() is active, so calls injected outside it are refused
 * or take a default. Window setters share one path that changes a record, clamps its size and
 * reports real differences.
 */
#include "platform/headless/headless_backend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/window_state_json.h"

namespace quillo::platform::headless {

HeadlessLoop::~HeadlessLoop() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

// Takes the caller's lock and releases it before signalling. polling_ is read under that lock, so
// a poster either queues its work before run() checks the queue or sees that run() is in poll().
// The eventfd keeps its count, so a write landing just before poll() starts still ends the wait.
void HeadlessLoop::wake(std::unique_lock<std::mutex>& lock) {
  const bool polling = polling_;
  lock.unlock();
  if (!polling) return wake_.notify_one();
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);  // full only when already woken
}

void HeadlessLoop::post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  tasks_.push_back(std::move(task));
  wake(lock);
}

void HeadlessLoop::post_delayed(std::chrono::milliseconds delay, std::function<void()> task) {
  std::unique_lock lock(mutex_);
  // Entries with the same deadline keep the order in which they were posted.
  timers_.emplace(Clock::now() + delay, std::move(task));
  wake(lock);
}

void HeadlessLoop::exit(int code) {
  std::unique_lock lock(mutex_);
  // The first code wins; a later exit(1) after exit(0) changes nothing. The code is not cleared,
  // so another run() returns it at once.
  if (!exit_code_) exit_code_ = code;
  wake(lock);
}

void HeadlessLoop::watch_input(int fd, std::function<void()> on_input) {
  std::lock_guard lock(mutex_);
  // Made once and kept for later watches until the destructor. Without it run() waits on the
  // condition variable and does not look at the input.
  if (wake_fd_ < 0) wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  input_fd_ = fd;
  on_input_ = std::move(on_input);
}

void HeadlessLoop::unwatch_input() {
  std::lock_guard lock(mutex_);
  // on_input_ stays in place because this may be called from inside that very callback, and
  // clearing it would destroy the function while it runs.
  input_fd_ = -1;
}

int HeadlessLoop::run() {
  std::unique_lock lock(mutex_);
  // Checked before each step, so tasks still queued when exit() is called are not run by this
  // loop.
  while (!exit_code_) {
    const auto now = Clock::now();
    // Due timers join the back of the queue, behind tasks that were already waiting.
    while (!timers_.empty() && timers_.begin()->first <= now) {
      tasks_.push_back(std::move(timers_.begin()->second));
      timers_.erase(timers_.begin());
    }
    // Input is looked at only when no task is queued, so work posted by one input callback runs
    // before the next callback.
    if (tasks_.empty() && input_fd_ >= 0 && wake_fd_ >= 0) {
      int timeout_ms = -1;
      // Rounded up: a timer 2.3 ms away waits 3 ms. Rounding down would wake too early and then
      // spin with a zero timeout until the deadline. With no timer, -1 waits without limit.
      if (!timers_.empty())
        timeout_ms =
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(timers_.begin()->first - now).count());
      pollfd waiting[2] = {{wake_fd_, POLLIN, 0}, {input_fd_, POLLIN, 0}};
      polling_ = true;
      lock.unlock();
      const int ready = ::poll(waiting, 2, timeout_ms);
      if (ready > 0 && waiting[0].revents) {
        // Reading sets the eventfd's count back to zero; left unread, it would make each later
        // poll() return at once.
        std::uint64_t count = 0;
        [[maybe_unused]] const auto drained = ::read(wake_fd_, &count, sizeof count);
      }
      lock.lock();
      polling_ = false;
      // Any event counts, a hang-up included, so the callback also learns of the end of input. It
      // runs unlocked because it may call post() or unwatch_input(), which take the same mutex.
      if (ready > 0 && waiting[1].revents) {
        lock.unlock();
        on_input_();
        lock.lock();
      }
      continue;
    }
    // A wake-up without cause does no harm, since the outer loop checks the exit code, timers and
    // tasks again.
    if (tasks_.empty()) {
      if (timers_.empty())
        wake_.wait(lock);
      else
        wake_.wait_until(lock, timers_.begin()->first);
      continue;
    }
    // The task leaves the queue before it runs, and runs unlocked, so it may post more work or
    // call exit().
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
  return *exit_code_;
}

// Reads the clock again each round, so a timer that falls due while tasks run is included. Later
// timers stay queued and watched input is ignored. A task that always posts itself again would
// keep this from returning.
void HeadlessLoop::run_pending() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto now = Clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
      tasks_.push_back(std::move(timers_.begin()->second));
      timers_.erase(timers_.begin());
    }
    if (tasks_.empty()) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

// The limits apply after every change, not just a new size: with a minimum width of 640, a 500
// wide window becomes 640. The maximum is applied last, so it wins over a larger minimum. States
// are compared in their JSON form, and an unchanged one is not reported. The observer hears of a
// change before the host does.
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
  if (to_json(before) == to_json(state_)) return;
  const WindowState after = state_;  // the host may change this window again
  backend_.window_changed(*this, false);
  backend_.report_change(before, after);
}

void HeadlessWindow::show() {
  update([](WindowState& s) { s.visible = true; });
}

// A hidden window gives up the focus, and show() does not bring it back.
void HeadlessWindow::hide() {
  update([](WindowState& s) {
    s.visible = false;
    s.focused = false;
  });
}

void HeadlessWindow::set_size(Size size) {
  update([&](WindowState& s) { s.inner_size = size; });
}

// Raising the minimum above the present size also resizes the window, in the same report. Removing
// the limit leaves the size as it is.
void HeadlessWindow::set_min_size(std::optional<Size> size) {
  update([&](WindowState& s) { s.min_size = size; });
}

void HeadlessWindow::set_max_size(std::optional<Size> size) {
  update([&](WindowState& s) { s.max_size = size; });
}

void HeadlessWindow::set_position(Point position) {
  update([&](WindowState& s) {
    s.x = position.x;
    s.y = position.y;
  });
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

void HeadlessWindow::set_enabled(bool enabled) {
  update([&](WindowState& s) { s.enabled = enabled; });
}

// Drops the focus as hide() does; unminimize() does not restore it.
void HeadlessWindow::minimize() {
  update([](WindowState& s) {
    s.minimized = true;
    s.focused = false;
  });
}

void HeadlessWindow::unminimize() {
  update([](WindowState& s) { s.minimized = false; });
}

// Only the flag changes; position and inner_size keep their values, so unmaximize() has nothing to
// restore.
void HeadlessWindow::maximize() {
  update([](WindowState& s) { s.maximized = true; });
}

void HeadlessWindow::unmaximize() {
  update([](WindowState& s) { s.maximized = false; });
}

void HeadlessWindow::focus() {
  // A hidden or minimized window cannot take the focus, so the call is ignored. Otherwise the
  // other windows are blurred first, and the host hears of the loss before the gain.
  if (!state_.visible || state_.minimized) return;
  // One window has the focus at a time; focusing answers an attention request.
  backend_.blur_others(this);
  update([](WindowState& s) {
    s.focused = true;
    s.attention.reset();
  });
}

void HeadlessWindow::blur() {
  update([](WindowState& s) { s.focused = false; });
}

void HeadlessWindow::set_url(const std::string& url) {
  update([&](WindowState& s) { s.url = url; });
}

// Centres the inner size on kScreen: an 800 by 600 window goes to x = 560, y = 240. A window
// larger than the screen gets a negative position.
void HeadlessWindow::center() {
  update([](WindowState& s) {
    s.x = std::round((kScreen.width - s.inner_size.width) / 2);
    s.y = std::round((kScreen.height - s.inner_size.height) / 2);
  });
}

// A focused window already has the user's attention, so a request made then leaves none pending.
// Passing no value withdraws an earlier request.
void HeadlessWindow::request_user_attention(std::optional<Attention> attention) {
  update([&](WindowState& s) { s.attention = s.focused ? std::nullopt : attention; });
}

// No pointer to follow: the window system has nothing to move.
Status HeadlessWindow::start_dragging() { return {}; }

// Closes without asking the host; request_close() is the way that asks. The label is copied so
// that it does not depend on the window being removed. The observer is told while the window is
// still listed, the host once it is gone.
void HeadlessWindow::close() {
  const std::string label = state_.label;
  backend_.window_changed(*this, true);
  backend_.remove_window(label);  // destroys this
}

// image_ is read from options_, not from the moved-from parameter; this relies on options_ being
// declared before image_. Nothing is reported here, as create_tray() does that once the tray is
// stored.
HeadlessTray::HeadlessTray(HeadlessBackend& backend, TrayOptions options)
    : backend_(backend), options_(std::move(options)), image_(options_.image) {
  state_.id = options_.id;
  state_.tooltip = options_.tooltip;
  state_.has_image = image_.has_value();
  state_.menu = options_.menu;
}

// Tray setters report on every call, even when the value is the same, unlike the window setters.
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

// Labels are unique, which find_window() and remove_window() rely on. The backend owns the window;
// the returned pointer stays good as the list grows, because the list holds pointers, but not past
// the window's close.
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
  state.minimizable = options.minimizable;
  state.maximizable = options.maximizable;
  state.closable = options.closable;
  state.decorations = options.decorations;
  state.shadow = options.shadow;
  state.visible = options.visible;
  state.always_on_top = options.always_on_top;
  state.skip_taskbar = options.skip_taskbar;
  // A window created hidden does not start with the focus, even if the options ask for it.
  state.focused = options.visible && options.focus;
  state.parent = options.parent;
  if (options.position) {
    state.x = options.position->x;
    state.y = options.position->y;
  }
  windows_.push_back(std::make_unique<HeadlessWindow>(*this, std::move(state), options.data_directory));
  HeadlessWindow& window = *windows_.back();
  // The new window got its focus directly in the state, so the previous holder has to be blurred
  // here.
  if (window.state().focused) blur_others(&window);
  // Centring overrides a given position. If it moves the window, the observer gets that report and
  // then the one below.
  if (options.center) window.center();
  window_changed(window, false);
  return &window;
}

Result<Tray*> HeadlessBackend::create_tray(TrayOptions options) {
  if (find_tray(options.id)) return fail("a tray icon with id `" + options.id + "` already exists");
  trays_.push_back(std::make_unique<HeadlessTray>(*this, std::move(options)));
  // Reported after the tray is stored, so an observer that looks it up by id finds it.
  trays_.back()->changed();
  return trays_.back().get();
}

Tray* HeadlessBackend::find_tray(std::string_view id) {
  for (auto& tray : trays_)
    if (tray->id() == id) return tray.get();
  return nullptr;
}

// The cast holds because trays_ contains nothing but HeadlessTray. The result is null for an
// unknown id, or when there are no trays at all.
HeadlessTray* HeadlessBackend::tray_or_first(std::string_view tray_id) {
  if (tray_id.empty()) return trays_.empty() ? nullptr : trays_.front().get();
  return static_cast<HeadlessTray*>(find_tray(tray_id));
}

// A tray without a handler still gives success; only a missing tray is an error.
Status HeadlessBackend::tray_event(std::string_view tray_id, const TrayEvent& event) {
  auto* tray = tray_or_first(tray_id);
  if (!tray) return fail("no tray icon `" + std::string(tray_id) + "`");
  if (tray->options().on_event) tray->options().on_event(event);
  return {};
}

Status HeadlessBackend::menu_event(std::string_view tray_id, const std::string& item_id) {
  auto* tray = tray_or_first(tray_id);
  if (!tray) return fail("no tray icon `" + std::string(tray_id) + "`");
  if (tray->options().on_menu) tray->options().on_menu(item_id);
  return {};
}

Window* HeadlessBackend::find_window(std::string_view label) {
  auto found = std::find_if(windows_.begin(), windows_.end(), [&](auto& w) { return w->label() == label; });
  return found == windows_.end() ? nullptr : found->get();
}

// The list is a copy, so closing a window while walking it does not disturb the walk, though that
// window's pointer must not be kept.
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
  // Cleared before the observer hears of the exit, so an invoke() made from exiting() is rejected.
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

// Closes the newest window first and does not ask the host. The loop ends because each close()
// takes its window out of windows_.
void HeadlessBackend::close_all_windows() {
  // Closing the last window ends the loop through the host; with none open we end it here.
  if (windows_.empty()) return loop_.exit(0);
  while (!windows_.empty()) windows_.back()->close();
}

void HeadlessBackend::window_changed(const HeadlessWindow& window, bool closed) {
  if (observer_) observer_->window_changed(window.state(), closed);
}

void HeadlessBackend::report_change(const WindowState& before, const WindowState& after) {
  if (!host_) return;
  // The host gets the size in physical pixels: 800 by 600 at scale 2 is reported as 1600 by 1200.
  // Other changes, such as a move, reach only the observer.
  if (before.inner_size != after.inner_size)
    host_->on_window_resized(
        after.label, {after.inner_size.width * after.scale_factor, after.inner_size.height * after.scale_factor});
  if (before.focused != after.focused) host_->on_window_focus_changed(after.label, after.focused);
}

void HeadlessBackend::blur_others(const HeadlessWindow* keep) {
  for (auto& window : windows_)
    if (window.get() != keep && window->state().focused) window->blur();
}

std::vector<Monitor> HeadlessBackend::monitors() {
  const Size screen = HeadlessWindow::kScreen;
  return {Monitor{.name = "headless",
                  .position = {},
                  .size = screen,
                  .work_area_position = {},
                  .work_area_size = screen,
                  .scale_factor = 1.0}};
}

Status HeadlessBackend::request_close(std::string_view label) {
  if (!find_window(label)) return fail("no window `" + std::string(label) + "`");
  const std::string name(label);
  // Without a host nobody can object, so the window closes. A refusal by the host is still a
  // success for the caller.
  const bool close_now = host_ ? host_->on_close_requested(name) : true;
  if (close_now) find_window(name)->close();
  return {};
}

Status HeadlessBackend::navigate(std::string_view label, const std::string& url) {
  auto* window = static_cast<HeadlessWindow*>(find_window(label));
  if (!window) return fail("no window `" + std::string(label) + "`");
  window->set_url(url);
  // Sent even when the address is the same, in which case set_url() reports nothing: loading it
  // again still makes a new document.
  if (host_) host_->on_page_load_started(window->label());
  return {};
}

// ---- dialogs, notifications, programs: reported to the observer --------------------

namespace {

const char* message_kind_name(MessageDialog::Kind kind) {
  switch (kind) {
    case MessageDialog::Kind::Warning:
      return "warning";
    case MessageDialog::Kind::Error:
      return "error";
    default:
      return "info";
  }
}

// A missing label becomes JSON null, so the key is present in each message dialog's description.
nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json();
}

}  // namespace

void HeadlessBackend::open_dialog(Window* parent, nlohmann::ordered_json description, DialogAnswer answer) {
  const long long id = next_dialog_++;
  nlohmann::ordered_json dialog = {
      {"dialog", id}, {"window", parent ? nlohmann::ordered_json(parent->label()) : nlohmann::ordered_json()}};
  for (auto& [key, value] : description.items()) dialog[key] = value;
  // Stored before the observer is told, so it may answer from within dialog_opened().
  open_dialogs_.emplace(id, std::move(answer));
  if (observer_ && observer_->dialog_opened(dialog)) return;
  // Nobody answers: the dialog is cancelled, as a user closing it would.
  loop_.post([this, id] { (void)answer_dialog(id, nullptr); });
}

// An answer of the wrong type returns its error before the erase, so the dialog stays open and can
// be answered again. After an accepted answer the id is unknown.
Status HeadlessBackend::answer_dialog(long long id, const nlohmann::json& answer) {
  auto found = open_dialogs_.find(id);
  if (found == open_dialogs_.end()) return fail("no open dialog " + std::to_string(id));
  QUILLO_TRY_STATUS(found->second(answer));
  open_dialogs_.erase(found);
  return {};
}

void HeadlessBackend::show_message(Window* parent, const MessageDialog& dialog, std::function<void(bool)> done) {
  const char* type = dialog.buttons == MessageDialog::Buttons::YesNo      ? "ask"
                     : dialog.buttons == MessageDialog::Buttons::OkCancel ? "confirm"
                                                                          : "message";
  open_dialog(parent,
              {{"type", type},
               {"title", dialog.title},
               {"message", dialog.message},
               {"kind", message_kind_name(dialog.kind)},
               {"okLabel", optional_text(dialog.ok_label)},
               {"cancelLabel", optional_text(dialog.cancel_label)}},
              [done = std::move(done)](const nlohmann::json& answer) -> Status {
                if (!answer.is_null() && !answer.is_boolean())
                  return fail("a message dialog is answered with a boolean");
                // Null means cancelled and gives false; the type test comes first because
                // get<bool>() throws on null.
                done(answer.is_boolean() && answer.get<bool>());
                return {};
              });
}

void HeadlessBackend::show_file(Window* parent, const FileDialog& dialog,
                                std::function<void(std::vector<std::filesystem::path>)> done) {
  nlohmann::ordered_json filters = nlohmann::ordered_json::array();
  for (const FileFilter& filter : dialog.filters)
    filters.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
  open_dialog(parent,
              {{"type", dialog.mode == FileDialog::Mode::Save ? "save" : "open"},
               {"title", dialog.title},
               {"defaultPath",
                dialog.default_path ? nlohmann::ordered_json(dialog.default_path->string()) : nlohmann::ordered_json()},
               {"directory", dialog.directory},
               {"multiple", dialog.multiple},
               {"filters", filters}},
              [done = std::move(done)](const nlohmann::json& answer) -> Status {
                // Null leaves the list empty, which is how a cancel reaches the caller; an empty
                // array does the same. A string gives one path, an array one path for each entry
                // in order. One entry that is not a string refuses the whole answer before done is
                // called.
                std::vector<std::filesystem::path> paths;
                if (answer.is_string()) paths.emplace_back(answer.get<std::string>());
                if (answer.is_array()) {
                  for (const auto& path : answer) {
                    if (!path.is_string())
                      return fail("a file dialog is answered with null, a path or a list of paths");
                    paths.emplace_back(path.get<std::string>());
                  }
                } else if (!answer.is_null() && !answer.is_string()) {
                  return fail("a file dialog is answered with null, a path or a list of paths");
                }
                done(std::move(paths));
                return {};
              });
}

void HeadlessBackend::notify(const Notification& notification, std::function<void(Status)> done) {
  if (observer_) observer_->notified(notification);
  // Posted rather than called here, so the callback does not run before notify() has returned to
  // its caller.
  loop_.post([done = std::move(done)] { done({}); });
}

// No program is started; the observer gets the request and the caller gets success.
Status HeadlessBackend::spawn(const std::string& program, const std::vector<std::string>& arguments) {
  if (observer_) observer_->spawned(program, arguments);
  return {};
}

void HeadlessBackend::remove_window(const std::string& label) {
  auto found = std::find_if(windows_.begin(), windows_.end(), [&](auto& w) { return w->label() == label; });
  if (found == windows_.end()) return;
  auto keep_alive = std::move(*found);  // this window's close() is still on the stack
  // Erased before the host is told, so a host that lists the windows from on_window_closed() no
  // longer finds this one.
  windows_.erase(found);
  if (host_) host_->on_window_closed(label);
  // The empty task only holds the window until close() has returned; it is destroyed with the
  // task. A shared_ptr is used because std::function needs a callable that can be copied.
  loop_.post([doomed = std::shared_ptr<HeadlessWindow>(std::move(keep_alive))] {});
}

}  // namespace quillo::platform::headless
