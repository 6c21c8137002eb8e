#pragma once
#include <memory>

#include "common/result.h"
#include "platform/core/tray.h"

namespace quillo::platform::gtk {

// A GtkStatusIcon with its menu. The host sends no enter/leave for tray icons, so
// hover is derived from the pointer over the icon's geometry while a tooltip query
// says the pointer is there.
Result<std::unique_ptr<Tray>> create_gtk_tray(TrayOptions options);

}  // namespace quillo::platform::gtk
