/*
 * Runs the start-up steps in order, from claiming a profile to installing the logger. A failing
 * step wrapped in a QUILLO_TRY macro ends the hook at once, and the steps already done are not
 * undone.
 */
#include "lib/setup.h"

#include "lib/instance_profile.h"
#include "lib/logger.h"
#include "lib/main_window.h"
#include "lib/tray.h"
#include "platform/known_folders.h"
#include "remembered_accounts/storage_commands.h"

namespace quillo {

Status app_setup_hook(platform::App& app) {
  auto profile = std::make_shared<AppInstanceProfile>(QUILLO_TRY(allocate_instance_profile(app)));
  // The managed state takes over the profile and with it the slot's lock.
  app.manage(std::move(profile));
  remove_legacy_conversation_cache(app);
  QUILLO_TRY_STATUS(create_main_window(app));
  restore_main_window_size(app, [&app](std::string_view key) { return storage::read_app_storage_value(app, key); });
  QUILLO_TRY_STATUS(apply_main_window_chrome(app));
  QUILLO_TRY_STATUS(create_main_tray(app));
  // Records written before this point are dropped.
  const auto log_folder = platform::app_log_dir(app.info().identifier);
  if (!log_folder) return fail(log_folder.error());
  return install_app_logger(*log_folder, app.info().name, app.backend().log_console());
}

}  // namespace quillo
