#include "shell/run.h"

#include <cstdio>
#include <cstdlib>

#include "context/app_context.h"
#include "desktop_updater/pending_update.h"
#include "desktop_updater/updater.h"
#include "platform/core/app.h"
#include "platform/core/command_access.h"
#include "platform/core/launch.h"
#include "platform/core/thread.h"
#include "platform/plugins/plugins.h"
#include "shell/commands.h"
#include "shell/instance_profile.h"
#include "shell/setup.h"
#include "shell/window_state.h"

namespace quillo::shell {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

[[noreturn]] void die(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  std::exit(101);
}

// What must not outlive this copy when another takes its place (a restart, an
// update installer): its instance slot, and the output written so far.
void release_before_exit(platform::App& app) {
  if (app.has_state<AppInstanceProfile>()) app.state<AppInstanceProfile>().lock_file.reset();
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace

void run() {
  using namespace platform;
  const LaunchOptions options = parse_launch_options(process_arguments());
  if (options.help) {
    // Nothing starts: no instance slot, no window, no files.
    std::fputs(launch_usage("quillo").c_str(), stdout);
    std::fflush(stdout);
    std::_Exit(0);
  }
  AppBuilder builder;
  builder.manage(std::make_shared<MainWindowCloseBehaviorState>());
  auto permissions = Permissions::compiled_in();
  if (!permissions) die("error while building application: " + permissions.error() + "\n");
  // The updater reads its settings from the context's "updater" entry on first use.
  auto updater = std::make_shared<desktop_updater::UpdaterComponent>();
  if (auto installed = plugins::install_framework_plugins(builder, std::move(*permissions)); !installed)
    die("error while building application: " + installed.error() + "\n");
  builder.manage(updater);
  builder.manage(std::make_shared<desktop_updater::PendingDesktopUpdate>());
  builder.invoke_handler(app_invoke_handler_entry);
  builder.setup(app_setup_hook);

  Result<context::GeneratedAppContext> built = fail("context thread did not run");
  auto started = run_on_thread("app-context", kContextThreadStack, [&built] {
    context::build_app_context_entry(built, context::EmbeddedAssetTable::compiled_in());
  });
  if (!started) die(started.error() + "\n");
  if (!built) die("generated application context failed during creation: " + built.error() + "\n");

  auto context = std::make_shared<context::GeneratedAppContext>(std::move(*built));
  AppInfo info{context->config.product_name, context->config.version, context->config.identifier};
  auto backend = create_backend(options);
  if (!backend) die(backend.error() + "\n");
  auto application = builder.build(std::move(*backend), info, context);
  if (!application) die("error while building application: " + application.error() + "\n");

  // Owned for the life of the process; never destroyed, so no thread outlives it.
  static App* app = application->release();
  updater->before_exit = [] { release_before_exit(*app); };
  const context::EmbeddedAssetTable& assets = *context->assets;
  const context::LoopbackSources loopback = context::build_loopback_sources();
  app->set_asset_resolver(
      [&assets, loopback](std::string_view path) { return context::serve_asset(assets, path, loopback); });
  const int code = app->run();
  if (app->restart_requested()) {
    // The new copy may claim this copy's instance slot only once it is free.
    release_before_exit(*app);
    if (auto replaced = plugins::start_replacement(*app); !replaced)
      std::fprintf(stderr, "restart failed: %s\n", replaced.error().c_str());
  }
  // Worker tasks may still run: ending without static destructors keeps the
  // statics they use (the storage connection, the log sink) alive to the end.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace quillo::shell
