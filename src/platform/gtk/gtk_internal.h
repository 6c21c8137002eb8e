#pragma once
// What the gtk backend's files share: GLib ownership helpers, the event loop, the
// backend's state (GtkBackend::Impl) and the page window. Not for use outside gtk/.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/asset_hold.h"
#include "platform/core/window_placement.h"
#include "platform/gtk/gtk_backend.h"

namespace quillo::platform::gtk {

// ---- ownership of GLib/WebKit objects ---------------------------------------

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Ref = std::unique_ptr<T, ObjectUnref>;

template <class T>
inline Ref<T> adopt(T* object) {
  return Ref<T>(object);
}
template <class T>
inline Ref<T> retain(T* object) {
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
inline UriRef parse_uri(const char* text) {
  return UriRef(text ? g_uri_parse(text, G_URI_FLAGS_ENCODED, nullptr) : nullptr);
}

// ASCII escapes keep the text valid inside a JS source (U+2028/U+2029 included).
// Ordered, as answers and events keep their members in the order they were written.
inline std::string to_json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Window systems take sizes as small integers; huge or odd values are clamped.
inline int to_pixels(double logical) {
  if (!(logical > 0)) return 0;
  return static_cast<int>(std::lround(std::min(logical, 32767.0)));
}

// ---- event loop -------------------------------------------------------------

class GtkLoop final : public EventLoop {
 public:
  using Task = std::function<void()>;

  GtkLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}
  ~GtkLoop() override { g_main_loop_unref(loop_); }
  GtkLoop(const GtkLoop&) = delete;
  GtkLoop& operator=(const GtkLoop&) = delete;

  // An idle source rather than g_main_context_invoke: invoke runs the task inline
  // whenever the caller owns or can acquire the context (the main thread, or any
  // thread before run()), which would break "post always defers to the main thread".
  void post(Task task) override;

  void post_delayed(std::chrono::milliseconds delay, Task task) override;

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

inline constexpr const char* kScheme = "app";
inline constexpr const char* kMessageHandler = "quillo";
inline constexpr const char* kSnapshotWindow = "main";
// How long a snapshot waits for its window's page (and a popup for its window) to be ready.
// Only a bound for a page that never answers: a busy machine decoding its first video
// in a fresh installation needs far more than an idle one, so it grows by the launch's
// time factor (snapshot_timeout_us).
inline constexpr gint64 kSnapshotTimeoutUs = 180 * G_USEC_PER_SEC;
inline gint64 snapshot_timeout_us(const LaunchOptions& options) {
  return static_cast<gint64>(static_cast<double>(kSnapshotTimeoutUs) * options.time_factor);
}
// --bench-ipc: once the page has loaded, the path is warmed up, then the timed
// round trips run.
inline constexpr const char* kBenchWindow = "main";

class PageWindow;

struct GtkBackend::Impl {
  explicit Impl(LaunchOptions launch) : options(std::move(launch)) {}
  ~Impl();

  Result<WebKitWebContext*> context_for(const std::filesystem::path& data_directory);
  void serve(WebKitURISchemeRequest* request);
  // The asset a test holds back (QUILLO_TEST_HOLD_ASSET): read once as the loop starts.
  void start_asset_hold();
  void release_held_assets();
  void receive(PageWindow& window, JSCValue* value, WebKitScriptMessageReply* reply);
  void answer(std::uint64_t id, const Reply& reply);
  void window_loaded(PageWindow& window);
  void window_destroyed(PageWindow& window);
  PageWindow* find(std::string_view label);
  // The scale of the monitor that holds a point in logical screen pixels.
  double scale_at(int x, int y) const;

  // Snapshot of window "main", or of the popup it opens (--snapshot, --snapshot-popup).
  void poll_bridge();
  void open_snapshot_popup(WebKitWebView* main);
  void snapshot_popup_opened(WebKitWebView* main, GAsyncResult* result);
  void await_snapshot_popup();
  bool opening_snapshot_popup() const;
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
    // The window pictured: "main", then the popup once main opened it.
    std::string label = kSnapshotWindow;
    bool popup_requested = false;
    // Main answered that it draws the popup itself (an area's overlay): main is pictured.
    bool popup_in_main = false;
  } snapshot;

  struct HeldAsset {
    Ref<WebKitURISchemeRequest> request;
    Asset asset;
  };
  struct {
    std::optional<AssetHold> hold;
    Ref<GFileMonitor> release_monitor;
    bool released = false;
    std::vector<HeldAsset> waiting;
  } asset_hold;

  bool first_reply_reported = false;
  struct {
    bool started = false;
    gint64 began = 0;
  } bench;
};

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
  // Known only to the bootstrap script of the top document; prefixes its requests.
  const std::string& bridge_key() const { return bridge_key_; }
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
  void move_to_center(PixelSize size, bool resize = false);

  GtkBackend::Impl& backend_;
  std::string label_;
  std::string url_;
  std::optional<Size> min_size_;
  std::optional<Size> max_size_;
  // A window the user may not resize keeps the size the app last gave it through the
  // geometry hints, with GTK's own resizable flag left on (see apply_size_limits).
  bool resizable_;
  Size fixed_size_;
  bool shadow_;
  bool always_on_top_;
  bool minimizable_;
  bool maximizable_;
  bool enabled_ = true;
  std::optional<Attention> attention_;
  std::string parent_;
  std::filesystem::path data_directory_;
  std::string bridge_key_;
  // The last size and focus told to the host, so that it hears each change once.
  std::optional<Size> reported_size_;
  // A centre asked while a resize is on its way follows the size asked for.
  WindowPlacement placement_;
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

}  // namespace quillo::platform::gtk
