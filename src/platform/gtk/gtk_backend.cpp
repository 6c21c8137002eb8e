/*
 * Answers the platform interface for real GTK windows, mostly by working on the state that `Impl`
 * holds. Windows and trays are owned there and handed out as raw pointers, found again by label or
 * id. `run` has to come first for windows: it initialises GTK, opens `create_window` through
 * `gtk_ready`, and queues the host's ready call before it blocks in the loop. Monitor and pointer
 * positions are scaled from GDK's logical units to device pixels on the way out.
 */
#include "platform/gtk/gtk_backend.h"

#include <cerrno>  // program_invocation_short_name
#include <cstdio>
#include <cstdlib>

#include "platform/core/interface_language.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/gtk_tray.h"

namespace quillo::platform::gtk {

// ---- GtkBackend ---------------------------------------------------------------

GtkBackend::GtkBackend(LaunchOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Defined here because deleting `impl_` needs the complete `Impl`, which the public header only
// declares.
GtkBackend::~GtkBackend() = default;

EventLoop& GtkBackend::loop() { return impl_->loop; }

// Labels are unique, since lookups, dialogs and message delivery all find a window by its label. A
// failure before the push leaves the window list unchanged.
Result<Window*> GtkBackend::create_window(const WindowOptions& options) {
  if (!impl_->gtk_ready) return fail("windows can only be created while the application runs");
  if (find_window(options.label)) return fail("a window with label `" + options.label + "` already exists");
  WebKitWebContext* context = QUILLO_TRY(impl_->context_for(options.data_directory));
  impl_->windows.push_back(std::make_unique<PageWindow>(*impl_, options, context));
  // `armed` is never taken back here, so this branch starts the snapshot clock once, for the first
  // window labelled "main".
  if (options.label == kSnapshotWindow && !impl_->options.snapshot_path.empty() && !impl_->snapshot.armed) {
    impl_->snapshot.armed = true;
    impl_->snapshot.deadline = g_get_monotonic_time() + snapshot_timeout_us(impl_->options);
  } else if (impl_->snapshot.popup_requested && !impl_->snapshot.popup_in_main &&
             impl_->snapshot.label == kSnapshotWindow) {
    // The first window after main's request is the popup it opened; it has its own time.
    impl_->snapshot.label = options.label;
    // Counted from now, whatever main has used up: with a time factor of 2 the popup gets 180 * 2
    // = 360 seconds.
    impl_->snapshot.deadline = g_get_monotonic_time() + snapshot_timeout_us(impl_->options);
  }
  return impl_->windows.back().get();
}

Window* GtkBackend::find_window(std::string_view label) { return impl_->find(label); }

// A tray that cannot be built is not stored, so its id stays free for another try.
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

// The list is a copy, so closing a window while walking it does not disturb the walk.
std::vector<Window*> GtkBackend::windows() {
  std::vector<Window*> result;
  for (auto& window : impl_->windows) result.push_back(window.get());
  return result;
}

namespace {

// GDK reports logical units. At scale 2, a monitor of 1920 by 1080 at x = 1920 comes out as 3840
// by 2160 at x = 3840.
Monitor monitor_of(GdkMonitor* gdk_monitor, int index) {
  const double scale = gdk_monitor_get_scale_factor(gdk_monitor);
  GdkRectangle geometry;
  gdk_monitor_get_geometry(gdk_monitor, &geometry);
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_monitor, &area);
  // The model may be null or empty; the name then counts from one, so index 0 becomes "monitor 1".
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
  // Goes through the label instead of a cast, so a null or unknown window gives a dialog without a
  // parent.
  GtkWindow* parent_of(Window* window) {
    PageWindow* page = window ? backend_.find(window->label()) : nullptr;
    return page ? page->widget() : nullptr;
  }
  // `Impl` owns this object through its `dialogs` member, so the reference stays valid for the
  // object's life.
  GtkBackend::Impl& backend_;
};

class GtkNotifier final : public Notifier {
 public:
  void notify(const Notification& notification, std::function<void(Status)> done) override {
    send_notification(notification, std::move(done));
  }
};

}  // namespace

// Falls back to 1.0, which leaves coordinates unchanged, when there is no display or monitor to
// ask.
double GtkBackend::Impl::scale_at(int x, int y) const {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, x, y) : nullptr;
  return monitor ? gdk_monitor_get_scale_factor(monitor) : 1.0;
}

std::vector<Monitor> GtkBackend::monitors() {
  std::vector<Monitor> result;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return result;
  // May be null, as on Wayland; no monitor matches then and GDK's order is kept.
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  // The primary monitor first: callers take the first as the primary one.
  const int count = gdk_display_get_n_monitors(display);
  // With the primary at index 1 of three, the result is ordered 1, 0, 2. The index passed on is
  // still GDK's, so a nameless primary is "monitor 2" though it comes first.
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (monitor == primary)
      result.insert(result.begin(), monitor_of(monitor, i));
    else
      result.push_back(monitor_of(monitor, i));
  }
  return result;
}

// Scaled by the monitor under the pointer: (100, 50) at scale 2 gives (200, 100). Empty when there
// is no display or no pointer device.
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

// Either sign is enough: the preference flag, or a theme name such as "Adwaita-dark". Without
// settings to read, the answer is "light".
std::string GtkBackend::theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return "light";
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  // `g_object_get` returns a copy of the string, freed when this goes out of scope; `name` stays
  // readable until then.
  const OwnedText theme_name(name);
  const bool dark_name = name && std::string_view(name).find("dark") != std::string_view::npos;
  return prefer_dark || dark_name ? "dark" : "light";
}

// Built on first use and then kept, so the reference handed out stays good as long as the backend
// lives.
Dialogs& GtkBackend::dialogs() {
  if (!impl_->dialogs) impl_->dialogs = std::make_unique<GtkDialogs>(*impl_);
  return *impl_->dialogs;
}

Notifier& GtkBackend::notifier() {
  if (!impl_->notifier) impl_->notifier = std::make_unique<GtkNotifier>();
  return *impl_->notifier;
}

ProcessRunner& GtkBackend::processes() { return *impl_->processes; }

// The label finds a candidate and the address confirms it, so a foreign window that shares a label
// gets nothing through ours.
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
  // Unlike `gtk_init`, this reports a missing display instead of ending the process, so the caller
  // gets 101 as the exit code.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr,
                 "cannot open a display: set DISPLAY or WAYLAND_DISPLAY to a running display server "
                 "(or start with --headless)\n");
    std::fflush(stderr);
    return 101;
  }
  // The file chooser and the other GTK dialogs speak the interface's language.
  use_interface_language_for_messages();
  // Must be set before the loop runs, because the host's ready call may create windows.
  impl_->gtk_ready = true;
  impl_->host = &host;
  impl_->start_asset_hold();
  // Queued so that the host starts inside the running loop. `host` is tested again because an
  // early exit can end `run` with this task still waiting.
  impl_->loop.post([this] {
    if (impl_->host) impl_->host->on_ready();
  });
  const int code = impl_->loop.run();
  // From here on, late page requests are rejected and asset requests get a 404 instead of reaching
  // a host that may be gone.
  impl_->host = nullptr;
  return code;
}

}  // namespace quillo::platform::gtk

// C linkage keeps the symbol's name plain, so it can be looked up as `kModuleEntry`. The options
// are copied and need not outlive the call.
extern "C" quillo::platform::Backend* quillo_gtk_create_backend(const quillo::platform::LaunchOptions* options) {
  return new quillo::platform::gtk::GtkBackend(*options);
}
