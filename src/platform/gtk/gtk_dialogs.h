#pragma once
// GTK message boxes and file choosers, and notifications over the session bus.
#include <gtk/gtk.h>

#include <functional>

#include "platform/core/dialogs.h"
#include "platform/core/notifications.h"

namespace quillo::platform::gtk {

// Modal to `parent` when given; `done` runs once, on the main thread.
void show_message_dialog(GtkWindow* parent, const MessageDialog& dialog, std::function<void(bool)> done);
void show_file_dialog(GtkWindow* parent, const FileDialog& dialog,
                      std::function<void(std::vector<std::filesystem::path>)> done);

// The desktop's notification service (org.freedesktop.Notifications); `done` gets
// the bus's error when there is no session bus or no service on it.
void send_notification(const Notification& notification, std::function<void(Status)> done);

}  // namespace quillo::platform::gtk
