// The gtk backend's diagnostic modes: a PNG snapshot of window "main" once its
// page answered a command (--snapshot), or of a popup main opens or draws itself (--snapshot-popup),
// and timed bridge round trips (--bench-ipc).
#include <cstdio>
#include <string>

#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/ipc_bench_scripts.h"

namespace quillo::platform::gtk {
namespace {

constexpr const char* kBridgeReadyProbe = "document.body && document.body.dataset.bridgeReady === \"1\"";
constexpr std::chrono::milliseconds kSnapshotPollInterval{100};
constexpr std::chrono::milliseconds kSnapshotSettle{200};

// The snapshot's deadline in whole seconds, for its failure messages.
std::string snapshot_seconds(const LaunchOptions& options) {
  return std::to_string(snapshot_timeout_us(options) / G_USEC_PER_SEC);
}

}  // namespace

WebKitWebView* GtkBackend::Impl::snapshot_view() {
  PageWindow* window = find(snapshot.label);
  return window ? window->view() : nullptr;
}

bool GtkBackend::Impl::opening_snapshot_popup() const {
  return !options.snapshot_popup.empty() && snapshot.label == kSnapshotWindow;
}

void GtkBackend::Impl::window_loaded(PageWindow& window) {
  if (options.bench_ipc > 0 && !bench.started && window.label() == kBenchWindow) {
    bench.started = true;
    bench_run(gtk_bench::kWarmupScript, gtk_bench::kWarmupRounds,
              [](GObject* source, GAsyncResult* result, gpointer impl) {
                static_cast<Impl*>(impl)->bench_warmed(WEBKIT_WEB_VIEW(source), result);
              });
  }
  if (!snapshot.armed || snapshot.polling || snapshot.done || window.label() != snapshot.label) return;
  snapshot.polling = true;
  poll_bridge();
}

void GtkBackend::Impl::poll_bridge() {
  WebKitWebView* view = snapshot_view();
  if (!view || snapshot.done) return;
  std::string probe = kBridgeReadyProbe;
  if (opening_snapshot_popup())
    probe += " && !!window.__quilloSpine && !document.querySelector(\".splash-overlay\")";
  else if (!options.snapshot_view.empty())
    probe += " && document.documentElement.dataset.appView === \"" + options.snapshot_view +
             "\" && !document.querySelector(\".splash-overlay\")";
  webkit_web_view_evaluate_javascript(
      view, probe.c_str(), -1, nullptr, nullptr, nullptr,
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
    if (opening_snapshot_popup()) return open_snapshot_popup(view);
    // One more frame so the answer is painted, not just in the DOM.
    loop.post_delayed(kSnapshotSettle, [this] { take_snapshot(); });
    return;
  }
  if (g_get_monotonic_time() >= snapshot.deadline)
    return snapshot_failed("snapshot: the page did not answer a command within " + snapshot_seconds(options) + " s");
  loop.post_delayed(kSnapshotPollInterval, [this] { poll_bridge(); });
}

// Main asks for the popup, by name as an argument of the call; the window it creates
// becomes the one pictured, polled once its page has loaded. An area's popup drawn inside
// main answers "main" once it is ready, and main is pictured then.
void GtkBackend::Impl::open_snapshot_popup(WebKitWebView* main) {
  if (snapshot.popup_requested) return;
  snapshot.popup_requested = true;
  snapshot.polling = false;
  // The popup has its own time, counted from the request.
  snapshot.deadline = g_get_monotonic_time() + snapshot_timeout_us(options);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "name", "s", options.snapshot_popup.c_str());
  // The popup's own waits (a video's first second, say) stretch as the deadlines do.
  g_variant_dict_insert(&arguments, "timeFactor", "d", options.time_factor);
  webkit_web_view_call_async_javascript_function(
      main, "return await window.__quilloSpine.openDesktopPopup(name, { timeFactor });", -1,
      g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer impl) {
        static_cast<Impl*>(impl)->snapshot_popup_opened(WEBKIT_WEB_VIEW(source), result);
      },
      this);
  loop.post_delayed(kSnapshotPollInterval, [this] { await_snapshot_popup(); });
}

void GtkBackend::Impl::snapshot_popup_opened(WebKitWebView* main, GAsyncResult* result) {
  GError* error = nullptr;
  const Ref<JSCValue> value = adopt(webkit_web_view_call_async_javascript_function_finish(main, result, &error));
  g_clear_error(&error);  // an opener that fails leaves no window: the wait for it reports that
  if (snapshot.done || !opening_snapshot_popup() || !value || !jsc_value_is_string(value.get())) return;
  const std::unique_ptr<char, decltype(&g_free)> answer(jsc_value_to_string(value.get()), g_free);
  if (std::string_view(answer.get()) != kSnapshotWindow) return;
  snapshot.popup_in_main = true;
  loop.post_delayed(kSnapshotSettle, [this] { take_snapshot(); });
}

// Until the popup's window exists (its own load then starts the polling), main answered
// that it draws the popup itself, or the time is up.
void GtkBackend::Impl::await_snapshot_popup() {
  if (snapshot.done || snapshot.polling || snapshot.popup_in_main) return;
  if (!opening_snapshot_popup() && snapshot_view()) {
    snapshot.polling = true;
    return poll_bridge();
  }
  if (g_get_monotonic_time() >= snapshot.deadline)
    return snapshot_failed("snapshot: popup \"" + options.snapshot_popup + "\" did not open within " +
                           snapshot_seconds(options) + " s");
  loop.post_delayed(kSnapshotPollInterval, [this] { await_snapshot_popup(); });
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
    // A busy web process may have no frame to give yet: try again on a later frame
    // while the time lasts.
    if (g_get_monotonic_time() < snapshot.deadline) {
      loop.post_delayed(kSnapshotSettle, [this] { take_snapshot(); });
      return;
    }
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
  std::fprintf(stderr, "snapshot of window \"%s\" written to %s\n", snapshot.label.c_str(), path.c_str());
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

}  // namespace quillo::platform::gtk
