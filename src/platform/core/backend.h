#pragma once
// The seam between the framework core (App) and a concrete backend (gtk, headless).
// Backends know nothing of commands: they hand requests to their BackendHost and
// carry messages to pages.
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/core/dialogs.h"
#include "platform/core/event_loop.h"
#include "platform/core/ipc.h"
#include "platform/core/notifications.h"
#include "platform/core/tray.h"
#include "platform/core/window.h"
#include "platform/os/process_runner.h"

namespace quillo::platform {

struct Asset {
  std::string bytes;
  std::string mime;
};

// What the backend calls into; implemented by the framework core. Always called on
// the main thread.
class BackendHost {
 public:
  virtual ~BackendHost() = default;
  virtual void on_ready() = 0;
  virtual void on_invoke(InvokeRequest request, Responder responder) = 0;
  // `path` is the request's path with query and fragment; the host strips them.
  virtual std::optional<Asset> on_asset(std::string_view path) = 0;
  virtual void on_window_closed(const std::string& label) = 0;
  // The user asked to close the window. True: close it now; false: the pages that
  // listen for the request were told and decide.
  virtual bool on_close_requested(const std::string& label) = 0;
  // The inner size in physical pixels, after every change.
  virtual void on_window_resized(const std::string& label, Size physical_size) = 0;
  virtual void on_window_focus_changed(const std::string& label, bool focused) = 0;
  // A new document replaced the window's page: what the old page registered is gone.
  virtual void on_page_load_started(const std::string& label) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual EventLoop& loop() = 0;
  // The secure form of the application's own origin, e.g. "app://localhost".
  virtual std::string app_origin() const = 0;
  virtual Result<Window*> create_window(const WindowOptions& options) = 0;
  virtual Window* find_window(std::string_view label) = 0;
  virtual std::vector<Window*> windows() = 0;
  // Tray handlers run on the main thread.
  virtual Result<Tray*> create_tray(TrayOptions options) = 0;
  virtual Tray* find_tray(std::string_view id) = 0;
  virtual std::vector<Monitor> monitors() = 0;
  // The pointer in physical pixels, when the window system tells.
  virtual std::optional<Point> cursor_position() = 0;
  // "light" or "dark": what the system asks applications to look like.
  virtual std::string theme() = 0;
  virtual Dialogs& dialogs() = 0;
  virtual Notifier& notifier() = 0;
  virtual ProcessRunner& processes() = 0;
  // Hands a host-to-page message (an event or a channel message) to a window's page.
  virtual void deliver(Window& window, const nlohmann::ordered_json& message) = 0;
  // Where the log's console copies go: standard output, unless the backend
  // speaks a protocol there.
  virtual std::FILE* log_console() { return stdout; }
  // Called once the setup hook has finished successfully.
  virtual void setup_finished() {}
  // Runs the event loop on the calling (main) thread until exit; returns the code.
  virtual int run(BackendHost& host) = 0;
};

}  // namespace quillo::platform
