// The baseline for the gtk benchmarks: the least a GTK + WebKitGTK program needs
// to show the same page the way the shell does. Same window size, same "app"
// scheme (files read from frontend/dist on disk), same host object, and a message
// handler that answers every request at once with the shell's version.
//
//   bare_webkit [--dist DIR] [--report-first-reply] [--exit-after-first-reply] [--bench-ipc N]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/gtk/ipc_bench_scripts.h"

namespace {

// Shows a page from a folder in a fixed-size WebKit window and replies to its script messages with
// a constant, optionally timing message round trips. One Program on main's stack is the user data
// of the WebKit callbacks, so it must outlive the main loop they run in. With a round count set,
// control passes from on_load_changed through the warm-up script to bench_warmed, then through the
// timed script to bench_finished. The loop ends through quit, which also sets the exit code, or
// when the window is destroyed.
constexpr const char* kAnswer = R"({"ok":true,"value":"1.4.3"})";
constexpr int kWidth = 320;
constexpr int kHeight = 530;

// The shell's host object, word for word apart from the fixed label.
constexpr const char* kBootstrap = R"js((() => {
  const handler = window.webkit.messageHandlers.quillo;
  Object.defineProperty(window, '__QUILLO_IPC__', {
    value: {
      label: "main",
      queue: [],
      deliver(msg) { this.queue.push(msg); },
      post(text) { return handler.postMessage(text); },
    },
  });
})();
)js";

// State shared by main and the callbacks. The options are fixed before the loop starts;
// first_reply_reported and bench_started are one-way latches, and bench_began is a monotonic time
// in microseconds. A bench_ipc of zero or less means no benchmark.
struct Program {
  std::string dist;
  bool report_first_reply = false;
  bool exit_after_first_reply = false;
  int bench_ipc = 0;
  bool first_reply_reported = false;
  bool bench_started = false;
  gint64 bench_began = 0;
  int exit_code = 0;
  GMainLoop* loop = nullptr;
  WebKitWebView* view = nullptr;
};

// Only asks the loop to stop: the calling callback still runs to its end, and main returns the
// code once g_main_loop_run comes back.
void quit(Program& program, int code) {
  program.exit_code = code;
  g_main_loop_quit(program.loop);
}

// Takes what follows the last dot, so "/a/b.min.js" gives "js" and text/javascript. The comparison
// is case-sensitive, and a path without a dot gets the octet-stream default.
const char* mime_of(std::string_view path) {
  const auto dot = path.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? "" : path.substr(dot + 1);
  if (ext == "html") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "png") return "image/png";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "json") return "application/json";
  if (ext == "ico") return "image/x-icon";
  if (ext == "woff2") return "font/woff2";
  return "application/octet-stream";
}

// Takes ownership of `bytes`, which must come from GLib's allocator because g_bytes_new_take
// releases it with g_free. The stream holds its own reference to the data, so the local one can go
// at once.
void respond(WebKitURISchemeRequest* request, int status, gchar* bytes, gsize size, const char* mime) {
  GBytes* data = g_bytes_new_take(bytes, size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  g_bytes_unref(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The text is duplicated because respond frees what it is given; 9 is the length of "not found"
// without its terminator.
void not_found(WebKitURISchemeRequest* request) { respond(request, 404, g_strdup("not found"), 9, "text/plain"); }

// Maps the URI's path onto the dist folder, ignoring host and query. An unparsable URI, a path
// with ".." in it or an unreadable file ends in a 404, so each request gets an answer.
void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& program = *static_cast<Program*>(data);
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return not_found(request);
  // The path belongs to the GUri, so it is copied before the unref. Parsing without flags has
  // already decoded percent escapes, so the ".." test below sees the decoded text.
  std::string path = g_uri_get_path(uri);
  g_uri_unref(uri);
  if (path.empty() || path == "/") path = "/index.html";
  if (path.find("..") != std::string::npos) return not_found(request);
  gchar* bytes = nullptr;
  gsize size = 0;
  if (!g_file_get_contents((program.dist + path).c_str(), &bytes, &size, nullptr)) return not_found(request);
  respond(request, 200, bytes, size, mime_of(path));
}

// The reply goes out before any reporting, so the stderr line doesn't delay it. The message's
// content is never looked at. Returning TRUE tells WebKit that the reply object has been dealt
// with.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto& program = *static_cast<Program*>(data);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), kAnswer);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  if (program.report_first_reply && !program.first_reply_reported) {
    program.first_reply_reported = true;
    std::fputs("first reply\n", stderr);
    // Flushed at once so that a process timing this line through a pipe sees it without delay.
    std::fflush(stderr);
    if (program.exit_after_first_reply) quit(program, 0);
  }
  return TRUE;
}

// Starts a script without waiting; `done` runs later from the main loop with the Program as its
// data. The dictionary entry reaches the script as a variable named rounds, and -1 means the
// script text is null-terminated.
void run_script(Program& program, const char* script, int rounds, GAsyncReadyCallback done) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "rounds", "i", rounds);
  webkit_web_view_call_async_javascript_function(program.view, script, -1, g_variant_dict_end(&arguments), nullptr,
                                                 nullptr, nullptr, done, &program);
}

// Collects the result of a run_script call. On failure it has already requested exit code 1, so
// the caller must return without starting the next stage.
bool script_ok(Program& program, GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value) {
    g_object_unref(value);
    return true;
  }
  std::fprintf(stderr, "ipc benchmark failed: %s\n", error ? error->message : "no result");
  std::fflush(stderr);
  g_clear_error(&error);
  quit(program, 1);
  return false;
}

void bench_finished(GObject* source, GAsyncResult* result, gpointer data) {
  auto& program = *static_cast<Program*>(data);
  // The clock is read before the result is unpacked, which keeps that work out of the measured
  // time.
  const gint64 ended = g_get_monotonic_time();
  if (!script_ok(program, source, result)) return;
  // The monotonic clock counts microseconds: a difference of 2,500,000 prints as 2500.000 ms.
  std::fprintf(stderr, "ipc %d round trips in %.3f ms\n", program.bench_ipc,
               static_cast<double>(ended - program.bench_began) / 1000.0);
  std::fflush(stderr);
  quit(program, 0);
}

// Starts the clock only after the warm-up has succeeded, directly before the timed script is
// launched. The figure therefore includes launching that script and getting its completion back.
void bench_warmed(GObject* source, GAsyncResult* result, gpointer data) {
  auto& program = *static_cast<Program*>(data);
  if (!script_ok(program, source, result)) return;
  program.bench_began = g_get_monotonic_time();
  run_script(program, quillo::platform::gtk_bench::kTimedScript, program.bench_ipc, bench_finished);
}

// Waits for the finished load so the scripts run in the loaded page. The latch matters because a
// reload would emit the event again and start a second benchmark alongside the first.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& program = *static_cast<Program*>(data);
  if (event != WEBKIT_LOAD_FINISHED || program.bench_ipc <= 0 || program.bench_started) return;
  program.bench_started = true;
  run_script(program, quillo::platform::gtk_bench::kWarmupScript, quillo::platform::gtk_bench::kWarmupRounds,
             bench_warmed);
}

}  // namespace

int main(int argc, char** argv) {
  Program program;
#ifdef QUILLO_BENCH_DIST
  program.dist = QUILLO_BENCH_DIST;
#endif
  // An unknown option, or a value option in last place with nothing after it, is skipped silently.
  // A --dist given here replaces the compiled-in folder.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dist" && i + 1 < argc) {
      program.dist = argv[++i];
    } else if (arg == "--report-first-reply") {
      program.report_first_reply = true;
    } else if (arg == "--exit-after-first-reply") {
      program.report_first_reply = program.exit_after_first_reply = true;
    } else if (arg == "--bench-ipc" && i + 1 < argc) {
      // Text that isn't a number becomes 0, which leaves the benchmark off.
      program.bench_ipc = std::atoi(argv[++i]);
    }
  }
  if (program.dist.empty()) {
    std::fputs("bare_webkit: pass --dist <frontend/dist>\n", stderr);
    return 2;
  }

  // The shell's rendering settings, so both draw the same way under Xvfb.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  // The final 0 keeps a value the caller has already set. Both variables are set before GTK and
  // WebKit start, so that child processes inherit them.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  g_set_prgname("bare_webkit");
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("bare_webkit: cannot open a display\n", stderr);
    return 101;
  }
  // Must exist before the "destroy" handler is connected below, since that connection stores the
  // pointer's value at that moment.
  program.loop = g_main_loop_new(nullptr, FALSE);

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "app", serve, &program, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, "app");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The name must match the signal detail below and the messageHandlers entry that kBootstrap
  // reads.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "quillo", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::quillo", G_CALLBACK(on_message), &program);
  // Injection at document start puts __QUILLO_IPC__ in place before the page's own scripts run;
  // subframes don't get it.
  WebKitUserScript* script = webkit_user_script_new(kBootstrap, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // The context and content manager can only be given at construction, hence g_object_new with
  // both properties.
  program.view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_signal_connect(program.view, "load-changed", G_CALLBACK(on_load_changed), &program);

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(program.view));
  gtk_window_set_title(window, "奎洛");
  gtk_window_set_default_size(window, kWidth, kHeight);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // Only the minimum fields are read, as the hint mask says. They keep the fixed-size window from
  // becoming smaller than 320 by 530.
  GdkGeometry geometry{};
  geometry.min_width = kWidth;
  geometry.min_height = kHeight;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  // Swapped, so g_main_loop_quit receives the loop as its first argument. Closing the window
  // leaves exit_code as it was, normally 0.
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), program.loop);

  webkit_web_view_load_uri(program.view, "app://localhost/index.html");
  gtk_widget_show(GTK_WIDGET(program.view));
  gtk_widget_show(GTK_WIDGET(window));

  g_main_loop_run(program.loop);
  return program.exit_code;
}
