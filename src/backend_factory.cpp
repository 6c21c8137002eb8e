// Only the executable uses it, so tests stay free of the module loading.
#include <dlfcn.h>

#include <cstdio>

#include "platform/core/launch.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/headless/driver.h"
#include "platform/headless/headless_backend.h"
#include "platform/os/process_runner.h"

namespace quillo::platform {

namespace {

// The gtk backend from its module beside the executable. The module stays loaded for
// the life of the process: its code and the GLib types it registers outlive any backend.
Result<std::unique_ptr<Backend>> gtk_backend(const LaunchOptions& options) {
  auto executable = current_executable();
  if (!executable) return fail(executable.error());
  const std::string module = (executable->parent_path() / gtk::kModuleFile).string();
  // Global, as when GTK was linked in: plugins GTK and GIO load may expect its symbols.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) return fail(std::string("cannot load the window backend: ") + ::dlerror());
  auto* create = reinterpret_cast<gtk::CreateBackendEntry*>(::dlsym(handle, gtk::kModuleEntry));
  if (!create) return fail("cannot load the window backend: " + module + " has no " + gtk::kModuleEntry);
  return std::unique_ptr<Backend>(create(&options));
}

}  // namespace

Result<std::unique_ptr<Backend>> create_backend(const LaunchOptions& options) {
  if (!options.headless) return gtk_backend(options);
  auto driver = std::make_shared<headless::Driver>(stdout);
  auto backend = std::make_unique<headless::HeadlessBackend>(driver);
  driver->start(*backend, stdin);
  return std::unique_ptr<Backend>(std::move(backend));
}

}  // namespace quillo::platform
