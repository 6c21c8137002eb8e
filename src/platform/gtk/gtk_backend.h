#pragma once
// Real windows: GTK3 + WebKitGTK 4.1. The app origin is the custom scheme
// app://localhost, registered secure; pages reach the shell through a
// promise-returning script message handler; events go back through
// evaluate_javascript with serialised JSON.
#include <memory>

#include "platform/core/backend.h"
#include "platform/core/launch.h"

namespace quillo::platform::gtk {

// The module the executable loads for real windows (beside it), and its one entry: a
// `CreateBackendEntry` answering a new GtkBackend, owned by the caller.
inline constexpr char kModuleFile[] = "libquillo-gtk.so";
inline constexpr char kModuleEntry[] = "quillo_gtk_create_backend";
using CreateBackendEntry = Backend*(const LaunchOptions*);

class GtkBackend final : public Backend {
 public:
  explicit GtkBackend(LaunchOptions options);
  ~GtkBackend() override;

  EventLoop& loop() override;
  std::string app_origin() const override { return "app://localhost"; }
  Result<Window*> create_window(const WindowOptions& options) override;
  Window* find_window(std::string_view label) override;
  std::vector<Window*> windows() override;
  Result<Tray*> create_tray(TrayOptions options) override;
  Tray* find_tray(std::string_view id) override;
  std::vector<Monitor> monitors() override;
  std::optional<Point> cursor_position() override;
  std::string theme() override;
  Dialogs& dialogs() override;
  Notifier& notifier() override;
  ProcessRunner& processes() override;
  void deliver(Window& window, const nlohmann::ordered_json& message) override;
  int run(BackendHost& host) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillo::platform::gtk
