/*
 * Runs the start-up steps in a fixed order, and a failed step that returns a status ends the
 * set-up with its error. The instance profile is registered first because the cache clean-up and
 * the window creation look it up.
 */
#include "shell/setup.h"

#include "platform/os/known_folders.h"
#include "shell/instance_profile.h"
#include "shell/logger.h"
#include "shell/main_window.h"
#include "shell/tray.h"
#include "storage/storage_commands.h"

namespace quillo::shell {

Status app_setup_hook(platform::App& app) {
  register_instance_profile(app, QUILLO_TRY(allocate_instance_profile(app)));
  remove_legacy_conversation_cache(app);
  QUILLO_TRY_STATUS(create_main_window(app));
  // Needs the window just created; without "main" it would change nothing.
  restore_main_window_size(app, [&app](std::string_view key) { return storage::read_app_storage_value(app, key); });
  QUILLO_TRY_STATUS(apply_main_window_chrome(app));
  QUILLO_TRY_STATUS(create_main_tray(app));
  // Records written before this point are dropped.
  const auto log_folder = platform::app_log_dir(app.info().identifier);
  if (!log_folder) return fail(log_folder.error());
  return install_app_logger(*log_folder, app.info().name, app.backend().log_console());
}

}  // namespace quillo::shell
