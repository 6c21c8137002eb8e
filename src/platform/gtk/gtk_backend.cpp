#include "platform/gtk/gtk_backend.h"
#include "platform/core/media_permissions.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_tray.h"
#include "platform/gtk/ipc_bench_scripts.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cerrno>  // program_invocation_short_name
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace quillo::platform::gtk {
namespace {

// ---- ownership of GLib/WebKit objects ---------------------------------------

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Ref = std::unique_ptr<T, ObjectUnref>;

template <class T>
Ref<T> adopt(T* object) {
  return Ref<T>(object);
}
template <class T>
Ref<T> retain(T* object) {
  return Ref<T>(static_cast<T*>(g_object_ref(object)));
}

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using OwnedText = std::unique_ptr<char, GFree>;

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ReplyRef = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriRef = std::unique_ptr<GUri, UriUnref>;

// Encoded form: the asset host does its own percent-decoding.
UriRef parse_uri(const char* text) { return UriRef(text ? g_uri_parse(text, G_URI_FLAGS_ENCODED, nullptr) : nullptr); }

// ASCII escapes keep the text valid inside a JS source (U+2028/U+2029 included).
std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// ---- event loop -------------------------------------------------------------

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_task(gpointer data) { delete static_cast<Task*>(data); }

class GtkLoop final : public EventLoop {
 public:
  GtkLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}
  ~GtkLoop() override { g_main_loop_unref(loop_); }
  GtkLoop(const GtkLoop&) = delete;
  GtkLoop& operator=(const GtkLoop&) = delete;

  // An idle source rather than g_main_context_invoke: invoke runs the task inline
  // whenever the caller owns or can acquire the context (the main thread, or any
  // thread before run()), which would break "post always defers to the main thread".
  void post(Task task) override { g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task(std::move(task)), drop_task); }

  void post_delayed(std::chrono::milliseconds delay, Task task) override {
    const auto ms = static_cast<guint>(std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, G_MAXUINT));
    g_timeout_add_full(G_PRIORITY_DEFAULT, ms, run_task, new Task(std::move(task)), drop_task);
  }

  void exit(int code) override {
    {
      std::lock_guard lock(mutex_);
      if (!code_) code_ = code;
    }
    g_main_loop_quit(loop_);
    // GLib forgets a quit that comes before g_main_loop_run starts; this one waits for it.
    post([this] { g_main_loop_quit(loop_); });
  }

  int run() {
    if (!exit_code()) g_main_loop_run(loop_);
    return exit_code().value_or(0);
  }

 private:
  std::optional<int> exit_code() {
    std::lock_guard lock(mutex_);
    return code_;
  }

  GMainLoop* loop_;
  std::mutex mutex_;
  std::optional<int> code_;
};

// ---- page host contract -------------------------------------------------------

// Runs before any page script: the page's bridge module replaces `deliver` and
// drains `queue`. The handler is captured now so later page code cannot swap it.
std::string bootstrap_script(const std::string& label) {
  return "(() => {\n"
         "  const handler = window.webkit.messageHandlers.quillo;\n"
         "  Object.defineProperty(window, '__QUILLO_IPC__', {\n"
         "    value: {\n"
         "      label: " +
         to_json_text(label) +
         ",\n"
         "      queue: [],\n"
         "      deliver(msg) { this.queue.push(msg); },\n"
         "      post(text) { return handler.postMessage(text); },\n"
         "    },\n"
         "  });\n"
         "})();\n";
}

Result<InvokeRequest> parse_request(JSCValue* value) {
  if (!jsc_value_is_string(value)) return fail("invalid request: expected a JSON text");
  const OwnedText text(jsc_value_to_string(value));
  return parse_invoke_message(text.get());
}

constexpr const char* kScheme = "app";
constexpr const char* kMessageHandler = "quillo";
constexpr const char* kSnapshotWindow = "main";
constexpr const char* kBridgeReadyProbe = "document.body && document.body.dataset.bridgeReady === \"1\"";
constexpr gint64 kSnapshotTimeoutUs = 20 * G_USEC_PER_SEC;
constexpr std::chrono::milliseconds kSnapshotPollInterval{100};
constexpr std::chrono::milliseconds kSnapshotSettle{200};

// --bench-ipc: once the page has loaded, the path is warmed up, then the timed
// round trips run.
constexpr const char* kBenchWindow = "main";

// Window systems take sizes as small integers; huge or odd values are clamped.
int to_pixels(double logical) {
  if (!(logical > 0)) return 0;
  return static_cast<int>(std::lround(std::min(logical, 32767.0)));
}

}  // namespace

// ---- windows -------------------------------------------------------------------

namespace {
class PageWindow;
}

struct GtkBackend::Impl {
  explicit Impl(LaunchOptions launch) : options(std::move(launch)) {}
  ~Impl();

  Result<WebKitWebContext*> context_for(const std::filesystem::path& data_directory);
  void serve(WebKitURISchemeRequest* request);
  void receive(PageWindow& window, JSCValue* value, WebKitScriptMessageReply* reply);
  void answer(std::uint64_t id, const Reply& reply);
  void window_loaded(PageWindow& window);
  void window_destroyed(PageWindow& window);
  PageWindow* find(std::string_view label);
  // The scale of the monitor that holds a point in logical screen pixels.
  double scale_at(int x, int y) const;

  // Snapshot of window "main" (--snapshot).
  void poll_bridge();
  void probe_answered(WebKitWebView* view, GAsyncResult* result);
  void take_snapshot();
  void snapshot_taken(WebKitWebView* view, GAsyncResult* result);
  void snapshot_failed(const std::string& text);
  WebKitWebView* snapshot_view();

  // Timed bridge round trips (--bench-ipc).
  void bench_run(const char* script, int rounds, void (*done)(GObject*, GAsyncResult*, gpointer));
  void bench_warmed(WebKitWebView* view, GAsyncResult* result);
  void bench_finished(WebKitWebView* view, GAsyncResult* result);
  bool bench_result(WebKitWebView* view, GAsyncResult* result);

  // An unanswered page request. Dropping it releases the reply unanswered.
  struct PendingReply {
    const PageWindow* window;
    ReplyRef reply;
    Ref<JSCContext> js;
  };

  LaunchOptions options;
  GtkLoop loop;
  BackendHost* host = nullptr;
  bool gtk_ready = false;
  std::vector<std::unique_ptr<PageWindow>> windows;  // in creation order
  std::vector<std::unique_ptr<Tray>> trays;
  std::map<std::filesystem::path, Ref<WebKitWebContext>> contexts;
  std::unordered_map<std::uint64_t, PendingReply> pending;
  std::uint64_t next_reply = 1;
  std::unique_ptr<Dialogs> dialogs;
  std::unique_ptr<Notifier> notifier;
  std::unique_ptr<ProcessRunner> processes = system_process_runner();

  struct {
    bool armed = false;
    bool polling = false;
    bool done = false;
    gint64 deadline = 0;
  } snapshot;

  bool first_reply_reported = false;
  struct {
    bool started = false;
    gint64 began = 0;
  } bench;
};

namespace {

class PageWindow final : public Window {
 public:
  PageWindow(GtkBackend::Impl& backend, const WindowOptions& options, WebKitWebContext* context);
  ~PageWindow() override;
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  const std::string& label() const override { return label_; }
  WindowState state() const override;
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

  void deliver(const nlohmann::ordered_json& message);
  WebKitWebView* view() const { return view_; }
  const std::string& page_origin() const { return page_origin_; }
  GtkWindow* widget() const { return window_; }
  // Cuts every tie to the widgets once GTK destroys them.
  void detach();

 private:
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_active_changed(GObject*, GParamSpec*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);

  void evaluate(const std::string& script);
  void apply_size_limits();
  void apply_window_functions();

  GtkBackend::Impl& backend_;
  std::string label_;
  std::string url_;
  std::optional<Size> min_size_;
  std::optional<Size> max_size_;
  bool shadow_;
  bool always_on_top_;
  bool minimizable_;
  bool maximizable_;
  bool enabled_ = true;
  std::optional<Attention> attention_;
  std::string parent_;
  std::filesystem::path data_directory_;
  // The last size and focus told to the host, so that it hears each change once.
  std::optional<Size> reported_size_;
  bool reported_active_ = false;
  Ref<WebKitUserContentManager> content_;
  GtkWindow* window_ = nullptr;    // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
  // Messages sent before the first document exists would land in the blank page.
  bool committed_ = false;
  // The origin of the document on show, set when a load commits: during a load the
  // view's address is already the next page's while the old one still runs.
  std::string page_origin_ = "null";
  std::vector<std::string> held_;
};

}  // namespace

namespace {
// Camera and microphone requests answer from the process's media permission
// store, keyed by the page's origin; other requests keep WebKit's own answer.
gboolean answer_media_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  if (webkit_user_media_permission_is_for_display_device(media)) return FALSE;
  const char* uri = webkit_web_view_get_uri(view);
  const std::string origin = url_origin(uri ? uri : "").value_or("null");
  // Remote pages (the agreement windows) get no devices, as they get no commands.
  if (origin != "app://localhost") {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  if (media_permissions().answer_capture_request(origin, webkit_user_media_permission_is_for_audio_device(media),
                                                 webkit_user_media_permission_is_for_video_device(media)))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}
}  // namespace

PageWindow::PageWindow(GtkBackend::Impl& backend, const WindowOptions& options, WebKitWebContext* context)
    : backend_(backend),
      label_(options.label),
      url_(options.url),
      min_size_(options.min_size),
      max_size_(options.max_size),
      shadow_(options.shadow),
      always_on_top_(options.always_on_top),
      minimizable_(options.minimizable),
      maximizable_(options.maximizable),
      parent_(options.parent),
      data_directory_(options.data_directory),
      content_(adopt(webkit_user_content_manager_new())) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), kMessageHandler, nullptr);
  g_signal_connect(content_.get(), "script-message-with-reply-received::quillo", G_CALLBACK(on_script_message), this);
  WebKitUserScript* script =
      webkit_user_script_new(bootstrap_script(label_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_.get(), script);
  webkit_user_script_unref(script);

  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_.get(), nullptr));
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(answer_media_permission), nullptr);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_window_set_title(window_, options.title.c_str());
  gtk_window_set_default_size(window_, to_pixels(options.inner_size.width), to_pixels(options.inner_size.height));
  gtk_window_set_resizable(window_, options.resizable);
  gtk_window_set_decorated(window_, options.decorations);
  gtk_window_set_keep_above(window_, options.always_on_top);
  gtk_window_set_deletable(window_, options.closable);
  gtk_window_set_skip_taskbar_hint(window_, options.skip_taskbar);
  gtk_window_set_focus_on_map(window_, options.focus);
  if (options.background_color) {
    GdkRGBA color;
    if (gdk_rgba_parse(&color, options.background_color->c_str())) webkit_web_view_set_background_color(view_, &color);
  }
  if (PageWindow* parent = backend_.find(options.parent); parent && parent->widget())
    gtk_window_set_transient_for(window_, parent->widget());
  if (options.position)
    gtk_window_move(window_, to_pixels(options.position->x), to_pixels(options.position->y));
  else if (options.center)
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  apply_size_limits();
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(on_active_changed), this);
  g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);

  webkit_web_view_load_uri(view_, url_.c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  if (options.visible) gtk_widget_show(GTK_WIDGET(window_));
}

PageWindow::~PageWindow() {
  if (!window_) return;
  GtkWidget* window = GTK_WIDGET(window_);
  detach();
  gtk_widget_destroy(window);
}

void PageWindow::detach() {
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
  if (window_) g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  view_ = nullptr;
  window_ = nullptr;
}

WindowState PageWindow::state() const {
  WindowState state;
  state.label = label_;
  state.url = url_;
  state.min_size = min_size_;
  state.max_size = max_size_;
  state.shadow = shadow_;
  state.always_on_top = always_on_top_;
  state.minimizable = minimizable_;
  state.maximizable = maximizable_;
  state.enabled = enabled_;
  state.attention = attention_;
  state.parent = parent_;
  if (!window_) {
    state.visible = false;
    return state;
  }
  GtkWidget* widget = GTK_WIDGET(window_);
  if (const char* uri = webkit_web_view_get_uri(view_)) state.url = uri;
  if (const char* title = gtk_window_get_title(window_)) state.title = title;
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  state.inner_size = {static_cast<double>(width), static_cast<double>(height)};
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);
  state.x = x;
  state.y = y;
  state.resizable = gtk_window_get_resizable(window_);
  state.closable = gtk_window_get_deletable(window_);
  state.skip_taskbar = gtk_window_get_skip_taskbar_hint(window_);
  state.decorations = gtk_window_get_decorated(window_);
  state.visible = gtk_widget_get_visible(widget);
  state.focused = gtk_window_is_active(window_);
  state.maximized = gtk_window_is_maximized(window_);
  GdkWindow* surface = gtk_widget_get_window(widget);
  const GdkWindowState flags = surface ? gdk_window_get_state(surface) : GdkWindowState{};
  state.minimized = flags & GDK_WINDOW_STATE_ICONIFIED;
  state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
  state.scale_factor = gtk_widget_get_scale_factor(widget);
  return state;
}

void PageWindow::show() {
  if (window_) gtk_widget_show(GTK_WIDGET(window_));
}

void PageWindow::hide() {
  if (window_) gtk_widget_hide(GTK_WIDGET(window_));
}

void PageWindow::set_size(Size size) {
  if (!window_) return;
  gtk_window_set_default_size(window_, to_pixels(size.width), to_pixels(size.height));
  gtk_window_resize(window_, to_pixels(size.width), to_pixels(size.height));
}

void PageWindow::set_min_size(std::optional<Size> size) {
  min_size_ = size;
  if (window_) apply_size_limits();
}

void PageWindow::set_max_size(std::optional<Size> size) {
  max_size_ = size;
  if (window_) apply_size_limits();
}

void PageWindow::set_position(Point position) {
  if (window_) gtk_window_move(window_, to_pixels(position.x), to_pixels(position.y));
}

void PageWindow::set_resizable(bool resizable) {
  if (window_) gtk_window_set_resizable(window_, resizable);
}

void PageWindow::set_enabled(bool enabled) {
  enabled_ = enabled;
  if (view_) gtk_widget_set_sensitive(GTK_WIDGET(view_), enabled);
}

void PageWindow::maximize() {
  if (window_) gtk_window_maximize(window_);
}

void PageWindow::unmaximize() {
  if (window_) gtk_window_unmaximize(window_);
}

void PageWindow::request_user_attention(std::optional<Attention> attention) {
  attention_ = window_ && gtk_window_is_active(window_) ? std::nullopt : attention;
  if (window_) gtk_window_set_urgency_hint(window_, attention_.has_value());
}

Status PageWindow::start_dragging() {
  if (!window_) return fail("the window is gone");
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (!pointer) return fail("no pointer to drag the window with");
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
  return {};
}

void PageWindow::set_decorations(bool decorations) {
  if (window_) gtk_window_set_decorated(window_, decorations);
}

// The compositor draws the shadow of undecorated windows where it can; we only keep the wish.
void PageWindow::set_shadow(bool shadow) { shadow_ = shadow; }

void PageWindow::set_always_on_top(bool always_on_top) {
  always_on_top_ = always_on_top;
  if (window_) gtk_window_set_keep_above(window_, always_on_top);
}

void PageWindow::minimize() {
  if (window_) gtk_window_iconify(window_);
}

void PageWindow::unminimize() {
  if (window_) gtk_window_deiconify(window_);
}

void PageWindow::focus() {
  if (window_) gtk_window_present_with_time(window_, gtk_get_current_event_time());
}

void PageWindow::center() {
  if (!window_) return;
  // Applies at the next map; a mapped window is moved now.
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!surface || !gtk_widget_get_mapped(GTK_WIDGET(window_))) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, surface);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void PageWindow::close() {
  // The destroy handler reports the close and hands this object to a later turn.
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void PageWindow::deliver(const nlohmann::ordered_json& message) {
  std::string script = "window.__QUILLO_IPC__.deliver(" + to_json_text(message) + ");";
  if (!committed_) {
    held_.push_back(std::move(script));
    return;
  }
  evaluate(script);
}

void PageWindow::evaluate(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void PageWindow::apply_size_limits() {
  GdkGeometry geometry{};
  int hints = 0;
  if (min_size_) {
    geometry.min_width = to_pixels(min_size_->width);
    geometry.min_height = to_pixels(min_size_->height);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (max_size_) {
    geometry.max_width = to_pixels(max_size_->width);
    geometry.max_height = to_pixels(max_size_->height);
    hints |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

gboolean PageWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  window->backend_.receive(*window, value, reply);
  return TRUE;
}

void PageWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(window->view_);
    window->page_origin_ = url_origin(uri ? uri : "").value_or("null");
    if (BackendHost* host = window->backend_.host) host->on_page_load_started(window->label_);
  }
  if (event == WEBKIT_LOAD_COMMITTED && !window->committed_) {
    window->committed_ = true;
    for (const std::string& script : std::exchange(window->held_, {})) window->evaluate(script);
  }
  if (event == WEBKIT_LOAD_FINISHED) window->backend_.window_loaded(*window);
}

gboolean PageWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  std::fprintf(stderr, "window \"%s\" failed to load %s: %s\n", window->label_.c_str(), uri, error->message);
  return FALSE;
}

void PageWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "was terminated";
  std::fprintf(stderr, "the web process of window \"%s\" %s\n", window->label_.c_str(), why);
}

void PageWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  window->backend_.window_destroyed(*window);
}

// The title bar's close button: the window closes unless a page listens for the request.
gboolean PageWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  BackendHost* host = window->backend_.host;
  const bool close_now = !host || host->on_close_requested(window->label_);
  return close_now ? FALSE : TRUE;
}

gboolean PageWindow::on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  const double scale = gtk_widget_get_scale_factor(widget);
  const Size size{event->width * scale, event->height * scale};
  if (window->reported_size_ != size) {
    window->reported_size_ = size;
    if (BackendHost* host = window->backend_.host) host->on_window_resized(window->label_, size);
  }
  return FALSE;
}

void PageWindow::on_active_changed(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  const bool active = window->window_ && gtk_window_is_active(window->window_);
  if (active == window->reported_active_) return;
  window->reported_active_ = active;
  if (active && window->attention_) {
    // Focusing the window answers its attention request.
    window->attention_.reset();
    gtk_window_set_urgency_hint(window->window_, FALSE);
  }
  if (BackendHost* host = window->backend_.host) host->on_window_focus_changed(window->label_, active);
}

void PageWindow::on_realize(GtkWidget*, gpointer self) { static_cast<PageWindow*>(self)->apply_window_functions(); }

// GTK has no switch for the minimise and maximise buttons; the window manager's
// functions of the surface carry them.
void PageWindow::apply_window_functions() {
  GdkWindow* surface = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  if (!surface || (minimizable_ && maximizable_)) return;
  int functions = GDK_FUNC_ALL;
  if (!minimizable_) functions |= GDK_FUNC_MINIMIZE;
  if (!maximizable_) functions |= GDK_FUNC_MAXIMIZE;
  // With GDK_FUNC_ALL set, the other bits name what is taken away.
  gdk_window_set_functions(surface, static_cast<GdkWMFunction>(functions));
}

// ---- backend --------------------------------------------------------------------

namespace {

void serve_app_scheme(WebKitURISchemeRequest* request, gpointer impl) {
  static_cast<GtkBackend::Impl*>(impl)->serve(request);
}

void respond(WebKitURISchemeRequest* request, int status, std::string bytes, const std::string& mime) {
  const auto size = static_cast<gint64>(bytes.size());
  auto* body = new std::string(std::move(bytes));
  GBytes* data = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, body);
  const Ref<GInputStream> stream = adopt(g_memory_input_stream_new_from_bytes(data));
  g_bytes_unref(data);
  const Ref<WebKitURISchemeResponse> response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

GtkBackend::Impl::~Impl() {
  host = nullptr;
  pending.clear();
  while (!windows.empty()) windows.pop_back();  // each destroys its widgets
}

Result<WebKitWebContext*> GtkBackend::Impl::context_for(const std::filesystem::path& data_directory) {
  if (auto found = contexts.find(data_directory); found != contexts.end()) return found->second.get();
  Ref<WebKitWebContext> context;
  if (data_directory.empty()) {
    context = retain(webkit_web_context_get_default());
  } else {
    const std::string data = (data_directory / "data").string();
    const std::string cache = (data_directory / "cache").string();
    const Ref<WebKitWebsiteDataManager> manager = adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    context = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  }
  if (!context) return fail("cannot create a web context for " + data_directory.string());
  webkit_web_context_register_uri_scheme(context.get(), kScheme, serve_app_scheme, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  // Display-isolated rather than local: either keeps other schemes' pages from
  // showing app:// URLs, but local makes WebKit treat app:// documents like file:
  // ones, so their own module scripts fail CORS and same-origin frames are blocked.
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, kScheme);
  WebKitWebContext* raw = context.get();
  contexts.emplace(data_directory, std::move(context));
  return raw;
}

void GtkBackend::Impl::serve(WebKitURISchemeRequest* request) {
  std::optional<Asset> asset;
  const UriRef uri = parse_uri(webkit_uri_scheme_request_get_uri(request));
  const char* authority = uri ? g_uri_get_host(uri.get()) : nullptr;
  if (host && authority && g_ascii_strcasecmp(authority, "localhost") == 0) {
    std::string path = g_uri_get_path(uri.get());
    if (path.empty()) path = "/";
    if (const char* query = g_uri_get_query(uri.get())) path += std::string("?") + query;
    asset = host->on_asset(path);
  }
  if (!asset) return respond(request, 404, "not found", "text/plain");
  respond(request, 200, std::move(asset->bytes), asset->mime);
}

void GtkBackend::Impl::receive(PageWindow& window, JSCValue* value, WebKitScriptMessageReply* reply) {
  const std::uint64_t id = next_reply++;
  pending.emplace(id, PendingReply{&window, ReplyRef(webkit_script_message_reply_ref(reply)),
                                   retain(jsc_value_get_context(value))});
  // Answers may come from any thread; the reply is touched on the main thread only.
  Responder responder(
      [this, id](Reply answer) { loop.post([this, id, answer = std::move(answer)] { this->answer(id, answer); }); });
  auto request = parse_request(value);
  if (!request) return responder.reject(request.error());
  request->window = window.label();
  // The message arrives in a script context of its own, which knows nothing of the
  // page; the sender is the document the web view has committed.
  request->origin = window.page_origin();
  if (!host) return responder.reject("the application is not running");
  host->on_invoke(std::move(*request), std::move(responder));
}

void GtkBackend::Impl::answer(std::uint64_t id, const Reply& reply) {
  auto found = pending.find(id);
  if (found == pending.end()) return;  // its window is gone
  const PendingReply entry = std::move(found->second);
  pending.erase(found);
  const std::string text = to_json_text(reply.to_envelope());
  const Ref<JSCValue> value = adopt(jsc_value_new_string(entry.js.get(), text.c_str()));
  webkit_script_message_reply_return_value(entry.reply.get(), value.get());
  if (options.report_first_reply && !first_reply_reported) {
    first_reply_reported = true;
    std::fputs("first reply\n", stderr);
    std::fflush(stderr);
    if (options.exit_after_first_reply) loop.exit(0);
  }
}

PageWindow* GtkBackend::Impl::find(std::string_view label) {
  auto found = std::find_if(windows.begin(), windows.end(), [&](auto& w) { return w->label() == label; });
  return found == windows.end() ? nullptr : found->get();
}

void GtkBackend::Impl::window_destroyed(PageWindow& window) {
  window.detach();
  std::erase_if(pending, [&](const auto& entry) { return entry.second.window == &window; });
  auto found = std::find_if(windows.begin(), windows.end(), [&](auto& w) { return w.get() == &window; });
  if (found == windows.end()) return;
  const std::string label = window.label();
  // close() may still be on the stack: free the object on a later turn.
  loop.post([doomed = std::shared_ptr<PageWindow>(std::move(*found))] {});
  windows.erase(found);
  if (host) host->on_window_closed(label);
}

// ---- snapshot -----------------------------------------------------------------

WebKitWebView* GtkBackend::Impl::snapshot_view() {
  PageWindow* window = find(kSnapshotWindow);
  return window ? window->view() : nullptr;
}

void GtkBackend::Impl::window_loaded(PageWindow& window) {
  if (options.bench_ipc > 0 && !bench.started && window.label() == kBenchWindow) {
    bench.started = true;
    bench_run(gtk_bench::kWarmupScript, gtk_bench::kWarmupRounds,
              [](GObject* source, GAsyncResult* result, gpointer impl) {
                static_cast<Impl*>(impl)->bench_warmed(WEBKIT_WEB_VIEW(source), result);
              });
  }
  if (!snapshot.armed || snapshot.polling || snapshot.done || window.label() != kSnapshotWindow) return;
  snapshot.polling = true;
  poll_bridge();
}

void GtkBackend::Impl::poll_bridge() {
  WebKitWebView* view = snapshot_view();
  if (!view || snapshot.done) return;
  webkit_web_view_evaluate_javascript(
      view, kBridgeReadyProbe, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer impl) {
        static_cast<Impl*>(impl)->probe_answered(WEBKIT_WEB_VIEW(source), result);
      },
      this);
}

void GtkBackend::Impl::probe_answered(WebKitWebView* view, GAsyncResult* result) {
  GError* error = nullptr;
  const Ref<JSCValue> value = adopt(webkit_web_view_evaluate_javascript_finish(view, result, &error));
  g_clear_error(&error);  // a page between documents simply is not ready yet
  if (view != snapshot_view() || snapshot.done) return;
  if (value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get())) {
    // One more frame so the answer is painted, not just in the DOM.
    loop.post_delayed(kSnapshotSettle, [this] { take_snapshot(); });
    return;
  }
  if (g_get_monotonic_time() >= snapshot.deadline)
    return snapshot_failed("snapshot: the page did not answer a command within 20 s");
  loop.post_delayed(kSnapshotPollInterval, [this] { poll_bridge(); });
}

void GtkBackend::Impl::take_snapshot() {
  WebKitWebView* view = snapshot_view();
  if (!view || snapshot.done) return;
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer impl) {
        static_cast<Impl*>(impl)->snapshot_taken(WEBKIT_WEB_VIEW(source), result);
      },
      this);
}

void GtkBackend::Impl::snapshot_taken(WebKitWebView* view, GAsyncResult* result) {
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(view, result, &error);
  if (!surface) {
    const std::string text = std::string("snapshot: ") + (error ? error->message : "no image");
    g_clear_error(&error);
    return snapshot_failed(text);
  }
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(surface, cairo_surface_destroy);
  const std::filesystem::path path = options.snapshot_path;
  std::error_code ignored;  // a failure shows up as the write's own error
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  if (const cairo_status_t status = cairo_surface_write_to_png(image.get(), path.c_str());
      status != CAIRO_STATUS_SUCCESS)
    return snapshot_failed("snapshot: cannot write " + path.string() + ": " + cairo_status_to_string(status));
  snapshot.done = true;
  std::fprintf(stderr, "snapshot of window \"%s\" written to %s\n", kSnapshotWindow, path.c_str());
  std::fflush(stderr);
  if (options.exit_after_snapshot) loop.exit(0);
}

void GtkBackend::Impl::snapshot_failed(const std::string& text) {
  snapshot.done = true;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (options.exit_after_snapshot) loop.exit(1);
}

// ---- bridge round trips (--bench-ipc) -------------------------------------------

void GtkBackend::Impl::bench_run(const char* script, int rounds, void (*done)(GObject*, GAsyncResult*, gpointer)) {
  PageWindow* window = find(kBenchWindow);
  if (!window || !window->view()) {
    std::fputs("ipc benchmark: window \"main\" is gone\n", stderr);
    std::fflush(stderr);
    return loop.exit(1);
  }
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "rounds", "i", rounds);
  webkit_web_view_call_async_javascript_function(window->view(), script, -1, g_variant_dict_end(&arguments), nullptr,
                                                 nullptr, nullptr, done, this);
}

// False (and the process on its way out) when the script threw.
bool GtkBackend::Impl::bench_result(WebKitWebView* view, GAsyncResult* result) {
  GError* error = nullptr;
  const Ref<JSCValue> value = adopt(webkit_web_view_call_async_javascript_function_finish(view, result, &error));
  if (value) return true;
  std::fprintf(stderr, "ipc benchmark failed: %s\n", error ? error->message : "no result");
  std::fflush(stderr);
  g_clear_error(&error);
  loop.exit(1);
  return false;
}

void GtkBackend::Impl::bench_warmed(WebKitWebView* view, GAsyncResult* result) {
  if (!bench_result(view, result)) return;
  bench.began = g_get_monotonic_time();
  bench_run(gtk_bench::kTimedScript, options.bench_ipc, [](GObject* source, GAsyncResult* result, gpointer impl) {
    static_cast<Impl*>(impl)->bench_finished(WEBKIT_WEB_VIEW(source), result);
  });
}

void GtkBackend::Impl::bench_finished(WebKitWebView* view, GAsyncResult* result) {
  const gint64 ended = g_get_monotonic_time();
  if (!bench_result(view, result)) return;
  std::fprintf(stderr, "ipc %d round trips in %.3f ms\n", options.bench_ipc,
               static_cast<double>(ended - bench.began) / 1000.0);
  std::fflush(stderr);
  loop.exit(0);
}

// ---- GtkBackend ---------------------------------------------------------------

GtkBackend::GtkBackend(LaunchOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

GtkBackend::~GtkBackend() = default;

EventLoop& GtkBackend::loop() { return impl_->loop; }

Result<Window*> GtkBackend::create_window(const WindowOptions& options) {
  if (!impl_->gtk_ready) return fail("windows can only be created while the application runs");
  if (find_window(options.label)) return fail("a window with label `" + options.label + "` already exists");
  WebKitWebContext* context = QUILLO_TRY(impl_->context_for(options.data_directory));
  impl_->windows.push_back(std::make_unique<PageWindow>(*impl_, options, context));
  if (options.label == kSnapshotWindow && !impl_->options.snapshot_path.empty() && !impl_->snapshot.armed) {
    impl_->snapshot.armed = true;
    impl_->snapshot.deadline = g_get_monotonic_time() + kSnapshotTimeoutUs;
  }
  return impl_->windows.back().get();
}

Window* GtkBackend::find_window(std::string_view label) { return impl_->find(label); }

Result<Tray*> GtkBackend::create_tray(TrayOptions options) {
  if (find_tray(options.id)) return fail("a tray icon with id `" + options.id + "` already exists");
  auto tray = create_gtk_tray(std::move(options));
  if (!tray) return fail(tray.error());
  impl_->trays.push_back(std::move(*tray));
  return impl_->trays.back().get();
}

Tray* GtkBackend::find_tray(std::string_view id) {
  for (auto& tray : impl_->trays)
    if (tray->id() == id) return tray.get();
  return nullptr;
}

std::vector<Window*> GtkBackend::windows() {
  std::vector<Window*> result;
  for (auto& window : impl_->windows) result.push_back(window.get());
  return result;
}

namespace {

Monitor monitor_of(GdkMonitor* gdk_monitor, int index) {
  const double scale = gdk_monitor_get_scale_factor(gdk_monitor);
  GdkRectangle geometry;
  gdk_monitor_get_geometry(gdk_monitor, &geometry);
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_monitor, &area);
  const char* model = gdk_monitor_get_model(gdk_monitor);
  return {.name = model && *model ? model : "monitor " + std::to_string(index + 1),
          .position = {geometry.x * scale, geometry.y * scale},
          .size = {geometry.width * scale, geometry.height * scale},
          .work_area_position = {area.x * scale, area.y * scale},
          .work_area_size = {area.width * scale, area.height * scale},
          .scale_factor = scale};
}

// Parents come from this backend's own windows.
class GtkDialogs final : public Dialogs {
 public:
  explicit GtkDialogs(GtkBackend::Impl& backend) : backend_(backend) {}
  void show_message(Window* parent, const MessageDialog& dialog, std::function<void(bool)> done) override {
    show_message_dialog(parent_of(parent), dialog, std::move(done));
  }
  void show_file(Window* parent, const FileDialog& dialog,
                 std::function<void(std::vector<std::filesystem::path>)> done) override {
    show_file_dialog(parent_of(parent), dialog, std::move(done));
  }

 private:
  GtkWindow* parent_of(Window* window) {
    PageWindow* page = window ? backend_.find(window->label()) : nullptr;
    return page ? page->widget() : nullptr;
  }
  GtkBackend::Impl& backend_;
};

class GtkNotifier final : public Notifier {
 public:
  void notify(const Notification& notification, std::function<void(Status)> done) override {
    send_notification(notification, std::move(done));
  }
};

}  // namespace

double GtkBackend::Impl::scale_at(int x, int y) const {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, x, y) : nullptr;
  return monitor ? gdk_monitor_get_scale_factor(monitor) : 1.0;
}

std::vector<Monitor> GtkBackend::monitors() {
  std::vector<Monitor> result;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return result;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  // The primary monitor first: callers take the first as the primary one.
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (monitor == primary)
      result.insert(result.begin(), monitor_of(monitor, i));
    else
      result.push_back(monitor_of(monitor, i));
  }
  return result;
}

std::optional<Point> GtkBackend::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = display ? gdk_seat_get_pointer(gdk_display_get_default_seat(display)) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  const double scale = impl_->scale_at(x, y);
  return Point{x * scale, y * scale};
}

std::string GtkBackend::theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return "light";
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  const OwnedText theme_name(name);
  const bool dark_name = name && std::string_view(name).find("dark") != std::string_view::npos;
  return prefer_dark || dark_name ? "dark" : "light";
}

Dialogs& GtkBackend::dialogs() {
  if (!impl_->dialogs) impl_->dialogs = std::make_unique<GtkDialogs>(*impl_);
  return *impl_->dialogs;
}

Notifier& GtkBackend::notifier() {
  if (!impl_->notifier) impl_->notifier = std::make_unique<GtkNotifier>();
  return *impl_->notifier;
}

ProcessRunner& GtkBackend::processes() { return *impl_->processes; }

void GtkBackend::deliver(Window& window, const nlohmann::ordered_json& message) {
  // Only windows of this backend are PageWindows; anything else has no page.
  if (PageWindow* page = impl_->find(window.label()); page == &window) page->deliver(message);
}

int GtkBackend::run(BackendHost& host) {
  // WebKit's GPU paths (accelerated compositing, the DMA-BUF renderer) need a
  // working EGL/DRM stack; under Xvfb, in containers, as root or with some drivers
  // they fail and the page stays blank. Software rendering suits this small UI; a
  // value the user set wins.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  if (!g_get_prgname()) g_set_prgname(program_invocation_short_name);  // WM_CLASS and WebKit's data folders
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr,
                 "cannot open a display: set DISPLAY or WAYLAND_DISPLAY to a running display server "
                 "(or start with --headless)\n");
    std::fflush(stderr);
    return 101;
  }
  impl_->gtk_ready = true;
  impl_->host = &host;
  impl_->loop.post([this] {
    if (impl_->host) impl_->host->on_ready();
  });
  const int code = impl_->loop.run();
  impl_->host = nullptr;
  return code;
}

}  // namespace quillo::platform::gtk
