// A window of the gtk backend: a GtkWindow holding one WebKitWebView, its page
// host contract (the bootstrap script) and the signals it reports to the host.
#include <sodium.h>

#include <cstdio>
#include <utility>

#include "platform/core/media_permissions.h"
#include "platform/gtk/gtk_internal.h"

namespace quillo::platform::gtk {
namespace {

// 16 random bytes become 32 hex digits, and the buffer's 33rd char holds the terminator
// sodium_bin2hex writes. Each window draws its own key, and the bootstrap script puts it in front
// of every text the page posts.
std::string random_bridge_key() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// Runs before any page script: the page's bridge module replaces `deliver` and
// drains `queue`. The handler is captured now so later page code cannot swap it.
std::string bootstrap_script(const std::string& label, const std::string& bridge_key) {
  return "(() => {\n"
         "  const handler = window.webkit.messageHandlers.quillo;\n"
         "  const key = " +
         to_json_text(bridge_key) +
         ";\n"
         "  Object.defineProperty(window, '__QUILLO_IPC__', {\n"
         "    value: {\n"
         "      label: " +
         to_json_text(label) +
         ",\n"
         "      queue: [],\n"
         "      deliver(msg) { this.queue.push(msg); },\n"
         "      post(text) { return handler.postMessage(key + text); },\n"
         "    },\n"
         "  });\n"
         "})();\n";
}

// Camera and microphone requests answer from the process's media permission
// store, keyed by the page's origin; other requests keep WebKit's own answer.
gboolean answer_media_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  // FALSE means unhandled, which leaves the request to WebKit's default handler. Screen capture
  // arrives as the same request type as camera and microphone, so it is sorted out separately
  // below.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  if (webkit_user_media_permission_is_for_display_device(media)) return FALSE;
  const char* uri = webkit_web_view_get_uri(view);
  // A view without a URI, or one with no origin to extract, counts as "null" and is therefore
  // denied below.
  const std::string origin = url_origin(uri ? uri : "").value_or("null");
  // Remote pages (the agreement windows) get no devices, as they get no commands.
  if (origin != "app://localhost") {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  // One request can ask for both devices at once; the store gets both flags and gives a single
  // answer for the pair.
  if (media_permissions().answer_capture_request(origin, webkit_user_media_permission_is_for_audio_device(media),
                                                 webkit_user_media_permission_is_for_video_device(media)))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

// The order matters: message handler and scripts go into the content manager before the view
// exists, and the signals are connected before the load starts, so the first document already has
// the bridge and no load event is missed. The limits and flags are copied into members because
// later setters and state() work from them.
PageWindow::PageWindow(GtkBackend::Impl& backend, const WindowOptions& options, WebKitWebContext* context)
    : backend_(backend),
      label_(options.label),
      url_(options.url),
      min_size_(options.min_size),
      max_size_(options.max_size),
      resizable_(options.resizable),
      fixed_size_(options.inner_size),
      shadow_(options.shadow),
      always_on_top_(options.always_on_top),
      minimizable_(options.minimizable),
      maximizable_(options.maximizable),
      parent_(options.parent),
      data_directory_(options.data_directory),
      bridge_key_(random_bridge_key()),
      content_(adopt(webkit_user_content_manager_new())) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), kMessageHandler, nullptr);
  g_signal_connect(content_.get(), "script-message-with-reply-received::quillo", G_CALLBACK(on_script_message), this);
  // Injected into the top frame only, so embedded frames do not get the bridge object or its key.
  // The content manager keeps its own reference, hence the unref.
  WebKitUserScript* script =
      webkit_user_script_new(bootstrap_script(label_, bridge_key_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_.get(), script);
  webkit_user_script_unref(script);
  if (!backend_.options.snapshot_popup.empty() && label_ == kSnapshotWindow) {
    // Only the diagnostic snapshot of a popup marks the page, which then exposes the
    // test hook that opens it.
    WebKitUserScript* marker =
        webkit_user_script_new("window.__QUILLO_E2E__ = true;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_.get(), marker);
    webkit_user_script_unref(marker);
  }

  // The container takes over the view's floating reference below; view_ is a plain pointer that
  // holds good only as long as the window's widgets do, which is why detach() clears it.
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_.get(), nullptr));
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // Connected without this object as data: the answer depends only on the view's URI and the
  // process-wide store. detach() disconnects by data and so leaves this handler in place.
  g_signal_connect(view_, "permission-request", G_CALLBACK(answer_media_permission), nullptr);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_window_set_title(window_, options.title.c_str());
  gtk_window_set_default_size(window_, to_pixels(options.inner_size.width), to_pixels(options.inner_size.height));
  gtk_window_set_decorated(window_, options.decorations);
  gtk_window_set_keep_above(window_, options.always_on_top);
  gtk_window_set_deletable(window_, options.closable);
  gtk_window_set_skip_taskbar_hint(window_, options.skip_taskbar);
  gtk_window_set_focus_on_map(window_, options.focus);
  if (options.background_color) {
    GdkRGBA color;
    // A colour GDK cannot parse is skipped, and the view keeps its default background.
    if (gdk_rgba_parse(&color, options.background_color->c_str())) webkit_web_view_set_background_color(view_, &color);
  }
  // The parent must already be open when the child is created; otherwise the child comes up
  // without a transient parent, though state() still reports the label.
  if (PageWindow* parent = backend_.find(options.parent); parent && parent->widget())
    gtk_window_set_transient_for(window_, parent->widget());
  // An explicit position wins over centring when both are given.
  if (options.position)
    gtk_window_move(window_, to_pixels(options.position->x), to_pixels(options.position->y));
  else if (options.center)
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  apply_size_limits();
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(on_active_changed), this);
  // The window manager functions can only be set on a realized surface, so they wait for this
  // signal. It has to be connected before the first show, which realizes the window.
  g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);

  // Loading starts whether or not the window is shown, so the page of a hidden window runs too.
  webkit_web_view_load_uri(view_, url_.c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  if (options.visible) gtk_widget_show(GTK_WIDGET(window_));
}

// Detaching first keeps the destroy signal from calling back into an object that is half gone. A
// null window_ means detach() already ran and there is nothing left to destroy.
PageWindow::~PageWindow() {
  if (!window_) return;
  GtkWidget* window = GTK_WIDGET(window_);
  detach();
  gtk_widget_destroy(window);
}

// Cuts every signal that carries this object and forgets the widgets without destroying them. From
// here on the methods find null pointers and either do nothing or only update the stored wishes.
void PageWindow::detach() {
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
  if (window_) g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  view_ = nullptr;
  window_ = nullptr;
}

// The fields up to the window check come from members and survive the window; the rest is asked of
// GTK, so it reflects what the user or window manager did meanwhile.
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
  // The page may have navigated since, so the view's current URI replaces the one the window was
  // opened with.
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
  state.resizable = resizable_;
  state.closable = gtk_window_get_deletable(window_);
  state.skip_taskbar = gtk_window_get_skip_taskbar_hint(window_);
  state.decorations = gtk_window_get_decorated(window_);
  state.visible = gtk_widget_get_visible(widget);
  state.focused = gtk_window_is_active(window_);
  state.maximized = gtk_window_is_maximized(window_);
  GdkWindow* surface = gtk_widget_get_window(widget);
  // Before the window is realized there is no surface; empty flags then report it as neither
  // minimised nor fullscreen.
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
  // Stored even without a window and also while resizable, as apply_size_limits() pins an
  // unresizable window to this value.
  fixed_size_ = size;
  if (!window_) return;
  // The fixed limits have to move first: with minimum and maximum still at the old size, the
  // resize below would be held to it.
  if (!resizable_) apply_size_limits();
  gtk_window_set_default_size(window_, to_pixels(size.width), to_pixels(size.height));
  gtk_window_resize(window_, to_pixels(size.width), to_pixels(size.height));
  // Only a mapped window gets its new size later from the window system. placement_ notes the
  // request so that a center() called right after can aim at the coming size.
  if (gtk_widget_get_mapped(GTK_WIDGET(window_)))
    placement_.size_requested({to_pixels(size.width), to_pixels(size.height)});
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

// Locking freezes the window at the size it has now, which may differ from the last size the app
// set because the user dragged an edge. Unlocking brings the stored minimum and maximum back into
// force.
void PageWindow::set_resizable(bool resizable) {
  if (resizable_ == resizable) return;
  resizable_ = resizable;
  if (!window_) return;
  if (!resizable) {
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    fixed_size_ = {static_cast<double>(width), static_cast<double>(height)};
  }
  apply_size_limits();
}

// Only the view turns insensitive, so the page gets no input while the window itself is left
// alone.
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

// An active window has the user's attention already, so the request is dropped there. An empty
// request clears the hint, and on_active_changed() clears it once the window gains focus.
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
  // The position is in root coordinates, as the drag call expects. The drag is started as one of
  // the primary button, with the time of the event being handled.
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
  // Presenting also shows a hidden window and raises it. The event's time lets the window manager
  // tell a user's action from a window pushing itself forward.
  if (window_) gtk_window_present_with_time(window_, gtk_get_current_event_time());
}

void PageWindow::center() {
  if (!window_) return;
  // Applies at the next map; a mapped window is moved now.
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_))) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  // The window system applies a resize later: centring on the size the window has now
  // would leave a growing window hanging off the screen.
  const PixelSize target = placement_.center_requested({width, height});
  // The new size and its place go to the window system in one request: a move and a
  // resize apart draw the window a frame at the old place or the old size.
  move_to_center(target, target != PixelSize{width, height});
}

// Needs a live window_, which both callers make sure of. Without a surface or a monitor the window
// stays where it is.
void PageWindow::move_to_center(PixelSize size, bool resize) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!surface) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, surface);
  if (!monitor) return;
  GdkRectangle area;
  // The work area leaves out panels and docks, and its origin need not be zero: on a second
  // monitor x may start at 1920, so the origin goes into the calculation along with the size.
  gdk_monitor_get_workarea(monitor, &area);
  const PixelPoint corner = centered_in({area.x, area.y, area.width, area.height}, size);
  if (resize)
    gdk_window_move_resize(surface, corner.x, corner.y, size.width, size.height);
  else
    gtk_window_move(window_, corner.x, corner.y);
}

void PageWindow::close() {
  // The destroy handler reports the close and hands this object to a later turn.
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

// Until the first document is committed there is no bootstrap object to call, so scripts wait in
// held_ in the order they came. Afterwards they go straight to the page, and nothing is queued
// again on later navigations.
void PageWindow::deliver(const nlohmann::ordered_json& message) {
  std::string script = "window.__QUILLO_IPC__.deliver(" + to_json_text(message) + ");";
  if (!committed_) {
    held_.push_back(std::move(script));
    return;
  }
  evaluate(script);
}

void PageWindow::evaluate(const std::string& script) {
  // A message for a window that is already gone is dropped. No callback is passed either, so an
  // exception in the script goes unreported here.
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// GTK sizes a window it holds unresizable to the size it already has (200 x 200 for one
// realized while hidden) and refuses to shrink it; fixed limits at the size the app gave
// keep it unresizable for the user and resizable for the app.
void PageWindow::apply_size_limits() {
  // Needs a live window_. The hints name which fields GTK should read; the zeros in the others are
  // then ignored.
  GdkGeometry geometry{};
  int hints = 0;
  // Equal minimum and maximum pin the size: fixed at 800 x 600, both limits are 800 x 600, and
  // min_size_ and max_size_ have no effect until the window is resizable again.
  if (!resizable_) {
    geometry.min_width = geometry.max_width = to_pixels(fixed_size_.width);
    geometry.min_height = geometry.max_height = to_pixels(fixed_size_.height);
    hints = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  } else if (min_size_) {
    geometry.min_width = to_pixels(min_size_->width);
    geometry.min_height = to_pixels(min_size_->height);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (resizable_ && max_size_) {
    geometry.max_width = to_pixels(max_size_->width);
    geometry.max_height = to_pixels(max_size_->height);
    hints |= GDK_HINT_MAX_SIZE;
  }
  // Each call replaces the earlier hints as a whole. With no limits set, hints is 0, which lifts
  // whatever was in force before.
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

gboolean PageWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  // The backend gets the reply object along with the message, and TRUE tells WebKit that the
  // message was taken care of.
  window->backend_.receive(*window, value, reply);
  return TRUE;
}

void PageWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(window->view_);
    // Updated on every commit, before the host hears of the load, so that the origin always
    // belongs to the document now in the view.
    window->page_origin_ = url_origin(uri ? uri : "").value_or("null");
    if (BackendHost* host = window->backend_.host) host->on_page_load_started(window->label_);
  }
  if (event == WEBKIT_LOAD_COMMITTED && !window->committed_) {
    // Set before the held scripts run, so new messages go directly from here on. The exchange
    // empties held_ in the same step, and the loop keeps the order of arrival.
    window->committed_ = true;
    for (const std::string& script : std::exchange(window->held_, {})) window->evaluate(script);
  }
  // Drives the diagnostic modes: the benchmark and the snapshot polling start from a finished
  // load.
  if (event == WEBKIT_LOAD_FINISHED) window->backend_.window_loaded(*window);
}

gboolean PageWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  std::fprintf(stderr, "window \"%s\" failed to load %s: %s\n", window->label_.c_str(), uri, error->message);
  // FALSE lets WebKit go on to show its own error page.
  return FALSE;
}

void PageWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "was terminated";
  // Only reported: the window stays open and nothing is reloaded from here.
  std::fprintf(stderr, "the web process of window \"%s\" %s\n", window->label_.c_str(), why);
}

void PageWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  // Reached for the title bar's close button as well as for close(), but not from the destructor,
  // which disconnects first.
  window->backend_.window_destroyed(*window);
}

// The title bar's close button: the window closes unless a page listens for the request.
gboolean PageWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  BackendHost* host = window->backend_.host;
  const bool close_now = !host || host->on_close_requested(window->label_);
  // FALSE lets GTK carry on and destroy the window, which leads to on_destroy(); TRUE keeps it
  // open. Without a host there is nobody to ask, so it closes.
  return close_now ? FALSE : TRUE;
}

gboolean PageWindow::on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  const double scale = gtk_widget_get_scale_factor(widget);
  // The host gets physical pixels: 800 x 600 at scale 2 is reported as 1600 x 1200. The placement
  // below works with the unscaled numbers.
  const Size size{event->width * scale, event->height * scale};
  // The size a centre waited for has come: centre on what the window really got.
  if (window->placement_.size_reported({event->width, event->height}))
    window->move_to_center({event->width, event->height});
  // Configure events also come for plain moves; comparing with the last reported size keeps those
  // from reaching the host as resizes.
  if (window->reported_size_ != size) {
    window->reported_size_ = size;
    if (BackendHost* host = window->backend_.host) host->on_window_resized(window->label_, size);
  }
  return FALSE;
}

void PageWindow::on_active_changed(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<PageWindow*>(self);
  const bool active = window->window_ && gtk_window_is_active(window->window_);
  // The property can be notified without a real change, so the host hears only of actual switches.
  if (active == window->reported_active_) return;
  window->reported_active_ = active;
  // Only a pending request is cleared, and only on gaining focus; losing focus leaves attention_
  // as it is.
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
  // With both buttons allowed the surface keeps the window manager's defaults.
  if (!surface || (minimizable_ && maximizable_)) return;
  int functions = GDK_FUNC_ALL;
  // A window that may be maximised but not minimised ends up with GDK_FUNC_ALL |
  // GDK_FUNC_MINIMIZE, meaning everything except minimise.
  if (!minimizable_) functions |= GDK_FUNC_MINIMIZE;
  if (!maximizable_) functions |= GDK_FUNC_MAXIMIZE;
  // With GDK_FUNC_ALL set, the other bits name what is taken away.
  gdk_window_set_functions(surface, static_cast<GdkWMFunction>(functions));
}

}  // namespace quillo::platform::gtk
