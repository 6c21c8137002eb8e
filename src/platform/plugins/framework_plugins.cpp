#include "platform/plugins/core_plugins.h"
#include "platform/plugins/plugins.h"

namespace quillo::platform::plugins {

Status install_framework_plugins(AppBuilder& builder, Permissions permissions) {
  // Dialog picks widen the file-system scope for the rest of the run.
  auto fs_scope = std::make_shared<FsScope>(QUILLO_TRY(FsScope::from(permissions.scope("fs"))));
  UrlScope url_scope = QUILLO_TRY(UrlScope::from(permissions.scope("opener")));
  // The order is part of the contract: dialog, fs, notification, opener, process, updater.
  builder.plugin(dialog_plugin(fs_scope))
      .plugin(fs_plugin(fs_scope))
      .plugin(notification_plugin())
      .plugin(opener_plugin(std::move(url_scope)))
      .plugin(process_plugin())
      .plugin(unavailable_plugin("updater"))
      .plugin(app_plugin())
      .plugin(event_plugin())
      .plugin(window_plugin())
      .plugin(webview_plugin())
      .plugin(path_plugin())
      .plugin(unavailable_plugin("image"))
      .plugin(unavailable_plugin("menu"))
      .plugin(unavailable_plugin("resources"))
      .plugin(unavailable_plugin("tray"))
      // The page's log command: no logging plugin answers it in this build.
      .plugin(log_plugin());
  builder.permissions(std::move(permissions));
  return {};
}

}  // namespace quillo::platform::plugins
