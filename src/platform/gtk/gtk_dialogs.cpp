/*
 * Shows message boxes and file choosers without blocking, and sends notifications over the session
 * bus, giving each outcome to a callback. The callback moves to the heap because the call returns
 * before the answer comes; a signal's destroy notify or the bus call's completion frees it. Both
 * dialog handlers take the callback out and let go of the dialog before calling it, so it may open
 * another dialog. A notification without a bus calls back before `send_notification` returns.
 */
#include "platform/gtk/gtk_dialogs.h"

#include <memory>
#include <string>

#include "common/text.h"

namespace quillo::platform::gtk {
namespace {

// GLib runs this when the handler's closure goes away, answered or not. `T` must be the type the
// data was created with, as the void pointer carries none.
template <class T>
void delete_data(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

// Kinds other than warning and error get the information style.
GtkMessageType message_type(MessageDialog::Kind kind) {
  switch (kind) {
    case MessageDialog::Kind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageDialog::Kind::Error:
      return GTK_MESSAGE_ERROR;
    default:
      return GTK_MESSAGE_INFO;
  }
}

using MessageDone = std::function<void(bool)>;
using FileDone = std::function<void(std::vector<std::filesystem::path>)>;

// Both extension cases: GTK's patterns are case-sensitive.
void add_filter(GtkFileChooser* chooser, const FileFilter& filter) {
  // Starts with a floating reference that the chooser takes over at the end, so it is not released
  // here.
  GtkFileFilter* gtk_filter = gtk_file_filter_new();
  gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
  // A copy, since the loop below turns it to upper case in place: "png" adds "*.png", then
  // "*.PNG".
  for (std::string extension : filter.extensions) {
    gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
    for (char& c : extension) c = static_cast<char>(g_ascii_toupper(c));
    gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
  }
  gtk_file_chooser_add_filter(chooser, gtk_filter);
}

// Data of one open file chooser. `chooser` stands for the reference its creation returned, which
// the response handler gives up.
struct FileRequest {
  FileDone done;
  GtkFileChooserNative* chooser;
};

// Any response but ACCEPT leaves `paths` empty, so a cancelled chooser still calls `done`, with no
// files.
void on_file_response(GtkNativeDialog* native, gint response, gpointer data) {
  auto* request = static_cast<FileRequest*>(data);
  std::vector<std::filesystem::path> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The list and its strings belong to the caller; the paths copy the text before both are
    // freed.
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    for (GSList* name = names; name; name = name->next) paths.emplace_back(static_cast<char*>(name->data));
    g_slist_free_full(names, g_free);
  }
  // Taken out first, because `request` must not be relied on once the chooser's reference is gone.
  FileDone done = std::move(request->done);
  // Frees `request` through the handler's destroy notify.
  g_object_unref(request->chooser);
  done(std::move(paths));
}

}  // namespace

void show_message_dialog(GtkWindow* parent, const MessageDialog& dialog, MessageDone done) {
  // The message goes through "%s" so that a percent sign in it is not read as a format. No stock
  // buttons are asked for, as the switch below adds them.
  GtkWidget* widget =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             message_type(dialog.kind), GTK_BUTTONS_NONE, "%s", dialog.message.c_str());
  gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
  // GTK takes an underscore in a button label as the mnemonic mark, in custom labels as well as in
  // these defaults.
  const auto label = [](const std::optional<std::string>& custom, const char* fallback) {
    return custom ? custom->c_str() : fallback;
  };
  // The affirmative button answers ACCEPT in each case, so the handler tests a single value. Yes
  // and No take their custom texts from `ok_label` and `cancel_label`.
  switch (dialog.buttons) {
    case MessageDialog::Buttons::Ok:
      gtk_dialog_add_button(GTK_DIALOG(widget), label(dialog.ok_label, "_OK"), GTK_RESPONSE_ACCEPT);
      break;
    case MessageDialog::Buttons::OkCancel:
      gtk_dialog_add_button(GTK_DIALOG(widget), label(dialog.cancel_label, "_Cancel"), GTK_RESPONSE_REJECT);
      gtk_dialog_add_button(GTK_DIALOG(widget), label(dialog.ok_label, "_OK"), GTK_RESPONSE_ACCEPT);
      break;
    case MessageDialog::Buttons::YesNo:
      gtk_dialog_add_button(GTK_DIALOG(widget), label(dialog.cancel_label, "_No"), GTK_RESPONSE_REJECT);
      gtk_dialog_add_button(GTK_DIALOG(widget), label(dialog.ok_label, "_Yes"), GTK_RESPONSE_ACCEPT);
      break;
  }
  gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
  // The callback lives as long as the dialog; a dialog destroyed unanswered (its
  // parent closed) drops it, which rejects the page's call.
  g_signal_connect_data(widget, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                          // Moved out before the destroy, which disconnects this handler and so
                          // releases its data.
                          MessageDone done = std::move(*static_cast<MessageDone*>(data));
                          gtk_widget_destroy(GTK_WIDGET(self));
                          // Escape or the window's close button arrives as a different response
                          // and counts as false.
                          if (done) done(response == GTK_RESPONSE_ACCEPT);
                        }),
                        new MessageDone(std::move(done)), delete_data<MessageDone>, GConnectFlags{});
  gtk_widget_show(widget);
}

void show_file_dialog(GtkWindow* parent, const FileDialog& dialog, FileDone done) {
  // Saving wins over `directory`, which is only looked at when opening.
  const bool save = dialog.mode == FileDialog::Mode::Save;
  const GtkFileChooserAction action = save               ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : dialog.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                         : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(dialog.title.c_str(), parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), parent != nullptr);
  // GTK does not allow multiple selection in save mode, so `multiple` is ignored there.
  gtk_file_chooser_set_select_multiple(chooser, !save && dialog.multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (dialog.default_path) {
    const std::filesystem::path& path = *dialog.default_path;
    std::error_code unreadable;  // a path from the page: never throw
    // A path that cannot be examined counts as not being a directory and is handled as a file
    // name.
    if (std::filesystem::is_directory(path, unreadable)) {
      gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else if (save) {
      // "/tmp/report.txt" opens /tmp with report.txt suggested; a bare "report.txt" sets the name
      // and leaves the folder to GTK.
      if (path.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
      gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, path.c_str());
    }
  }
  for (const FileFilter& filter : dialog.filters) add_filter(chooser, filter);
  // Belongs to the signal connection from the next call on, and is deleted with it.
  auto* request = new FileRequest{std::move(done), native};
  g_signal_connect_data(native, "response", G_CALLBACK(on_file_response), request, delete_data<FileRequest>,
                        GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void send_notification(const Notification& notification, std::function<void(Status)> done) {
  // Both containers are sent empty but still need their types. `g_variant_new` consumes the
  // builders, so they are not cleared afterwards.
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // May be null when no name was set, while a string in a variant must not be.
  const char* application = g_get_application_name();
  // Servers with "body-markup" read the body as markup; a peer's text must stay text.
  const std::string body = escape_markup(notification.body.value_or(""));
  // The 0 means that no earlier notification is replaced, and the -1 leaves the display time to
  // the server. The result is a floating reference.
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", application ? application : "", 0u, "",
                                       notification.title.c_str(), body.c_str(), &actions, &hints, -1);
  auto* pending = new std::function<void(Status)>(std::move(done));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    const std::string text =
        std::string("no session bus for notifications: ") + (error ? error->message : "unknown error");
    g_clear_error(&error);
    // No call will consume the floating reference on this path, so it is sunk and then released.
    g_variant_unref(g_variant_ref_sink(parameters));
    auto callback = std::unique_ptr<std::function<void(Status)>>(pending);
    (*callback)(fail(text));
    return;
  }
  // Takes over `parameters`. A reply of another type than "(u)" arrives as an error, and this -1
  // is the default call timeout.
  g_dbus_connection_call(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify",
      parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        // Owned again from the first line, so both the failure and the success path free it.
        auto callback = std::unique_ptr<std::function<void(Status)>>(static_cast<std::function<void(Status)>*>(data));
        GError* call_error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &call_error);
        if (!reply) {
          const std::string text =
              std::string("notification not shown: ") + (call_error ? call_error->message : "unknown error");
          g_clear_error(&call_error);
          return (*callback)(fail(text));
        }
        // The reply holds the notification's id, which is not kept; its arrival alone means
        // success.
        g_variant_unref(reply);
        (*callback)({});
      },
      pending);
  // Drops only our own reference; the call under way keeps the connection alive.
  g_object_unref(bus);
}

}  // namespace quillo::platform::gtk
