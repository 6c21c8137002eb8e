// The gtk backend's event loop, the app:// scheme that serves the asset table and
// the page bridge: requests in through the script message handler, answers back
// as the handler's reply.
#include <sodium.h>

#include <cstdio>
#include <cstdlib>

#include "platform/gtk/gtk_internal.h"

namespace quillo::platform::gtk {
namespace {

using Task = GtkLoop::Task;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_task(gpointer data) { delete static_cast<Task*>(data); }

struct ReceivedRequest {
  InvokeRequest request;
  // Sent through the top document's bootstrap script: the text began with the window's key.
  bool from_top_document = false;
};

// WebKit offers the message handler to every frame of the page and does not say
// which frame sent a message. Only the bootstrap script, injected into the top
// document alone, knows the window's key; anything else is from an unknown sender.
Result<ReceivedRequest> parse_request(JSCValue* value, std::string_view key) {
  if (!jsc_value_is_string(value)) return fail("invalid request: expected a JSON text");
  const OwnedText owned(jsc_value_to_string(value));
  std::string_view text = owned.get();
  ReceivedRequest received;
  if (text.size() >= key.size() && sodium_memcmp(text.data(), key.data(), key.size()) == 0) {
    received.from_top_document = true;
    text.remove_prefix(key.size());
  }
  received.request = QUILLO_TRY(parse_invoke_message(text));
  return received;
}

// The page bridge's envelope, {"ok":true,"value":...} or {"ok":false,"error":"..."},
// written around the value's text.
std::string envelope_text(const Reply& reply) {
  if (reply.ok) return R"({"ok":true,"value":)" + to_json_text(reply.value) + "}";
  return R"({"ok":false,"error":)" + to_json_text(reply.error) + "}";
}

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

void GtkLoop::post(Task task) { g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task(std::move(task)), drop_task); }

void GtkLoop::post_delayed(std::chrono::milliseconds delay, Task task) {
  const auto ms = static_cast<guint>(std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, G_MAXUINT));
  g_timeout_add_full(G_PRIORITY_DEFAULT, ms, run_task, new Task(std::move(task)), drop_task);
}

GtkBackend::Impl::~Impl() {
  host = nullptr;
  for (HeldAsset& held : asset_hold.waiting) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "the shell is closing");
    webkit_uri_scheme_request_finish_error(held.request.get(), error);
    g_error_free(error);
  }
  asset_hold.waiting.clear();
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
  std::string path;
  const UriRef uri = parse_uri(webkit_uri_scheme_request_get_uri(request));
  const char* authority = uri ? g_uri_get_host(uri.get()) : nullptr;
  if (host && authority && g_ascii_strcasecmp(authority, "localhost") == 0) {
    path = g_uri_get_path(uri.get());
    if (path.empty()) path = "/";
    if (const char* query = g_uri_get_query(uri.get())) path += std::string("?") + query;
    asset = host->on_asset(path);
  }
  if (!asset) return respond(request, 404, "not found", "text/plain");
  const auto& hold = asset_hold.hold;
  if (hold && !asset_hold.released && hold->holds(path)) {
    // A release file written before the monitor saw it counts as well.
    if (g_file_test(hold->release_file.c_str(), G_FILE_TEST_EXISTS)) {
      release_held_assets();
    } else {
      asset_hold.waiting.push_back({retain(request), std::move(*asset)});
      std::fprintf(stderr, "asset hold: %s held\n", hold->asset.c_str());
      std::fflush(stderr);
      return;
    }
  }
  respond(request, 200, std::move(asset->bytes), asset->mime);
}

void GtkBackend::Impl::start_asset_hold() {
  Result<std::optional<AssetHold>> parsed = parse_asset_hold(std::getenv(kAssetHoldVariable));
  if (!parsed) {
    std::fprintf(stderr, "%s; nothing is held\n", parsed.error().c_str());
    std::fflush(stderr);
    return;
  }
  if (!*parsed) return;
  asset_hold.hold = std::move(**parsed);
  // The monitor watches the folder for a file that is not there yet.
  const Ref<GFile> file = adopt(g_file_new_for_path(asset_hold.hold->release_file.c_str()));
  asset_hold.release_monitor = adopt(g_file_monitor_file(file.get(), G_FILE_MONITOR_NONE, nullptr, nullptr));
  if (asset_hold.release_monitor)
    g_signal_connect(asset_hold.release_monitor.get(), "changed",
                     G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer impl) {
                       auto* self = static_cast<Impl*>(impl);
                       if (g_file_test(self->asset_hold.hold->release_file.c_str(), G_FILE_TEST_EXISTS))
                         self->release_held_assets();
                     }),
                     this);
  std::fprintf(stderr, "asset hold: %s is held until %s exists\n", asset_hold.hold->asset.c_str(),
               asset_hold.hold->release_file.c_str());
  std::fflush(stderr);
}

void GtkBackend::Impl::release_held_assets() {
  if (asset_hold.released) return;
  asset_hold.released = true;
  if (asset_hold.release_monitor) g_file_monitor_cancel(asset_hold.release_monitor.get());
  std::vector<HeldAsset> waiting = std::move(asset_hold.waiting);
  asset_hold.waiting.clear();
  for (HeldAsset& held : waiting) respond(held.request.get(), 200, std::move(held.asset.bytes), held.asset.mime);
  std::fprintf(stderr, "asset hold: %s released\n", asset_hold.hold->asset.c_str());
  std::fflush(stderr);
}

void GtkBackend::Impl::receive(PageWindow& window, JSCValue* value, WebKitScriptMessageReply* reply) {
  const std::uint64_t id = next_reply++;
  pending.emplace(id, PendingReply{&window, ReplyRef(webkit_script_message_reply_ref(reply)),
                                   retain(jsc_value_get_context(value))});
  // Answers may come from any thread; the reply is touched on the main thread only.
  // One given on the main thread (every synchronous command's, inside this call)
  // goes back at once rather than a loop turn later.
  Responder responder([this, id](Reply answer) {
    if (g_main_context_is_owner(g_main_context_default())) return this->answer(id, answer);
    loop.post([this, id, answer = std::move(answer)] { this->answer(id, answer); });
  });
  auto received = parse_request(value, window.bridge_key());
  if (!received) return responder.reject(received.error());
  InvokeRequest* request = &received->request;
  request->window = window.label();
  // The message arrives in a script context of its own, which knows nothing of the
  // page; the sender is the document the web view has committed. A frame inside it
  // is an opaque origin that no command answers.
  request->origin = received->from_top_document ? window.page_origin() : "null";
  if (!host) return responder.reject("the application is not running");
  host->on_invoke(std::move(*request), std::move(responder));
}

void GtkBackend::Impl::answer(std::uint64_t id, const Reply& reply) {
  auto found = pending.find(id);
  if (found == pending.end()) return;  // its window is gone
  const PendingReply entry = std::move(found->second);
  pending.erase(found);
  const std::string text = envelope_text(reply);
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

}  // namespace quillo::platform::gtk
