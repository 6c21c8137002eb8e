// Links both backends; only the executable uses it, so tests stay free of GTK.
#include <cstdio>

#include "platform/core/launch.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/headless/driver.h"
#include "platform/headless/headless_backend.h"

namespace quillo::platform {

std::unique_ptr<Backend> create_backend(const LaunchOptions& options) {
  if (!options.headless) return std::make_unique<gtk::GtkBackend>(options);
  auto driver = std::make_shared<headless::Driver>(stdout);
  auto backend = std::make_unique<headless::HeadlessBackend>(driver);
  driver->start(*backend, stdin);
  return backend;
}

}  // namespace quillo::platform
