/*
 * Turns the page's dialog requests into native message and file dialogs and sends the user's
 * answer back. A request is first decoded into a plain MessageDialog or FileDialog; a decoding
 * failure rejects it before a window is looked up or a dialog shown. The answer arrives later in a
 * callback, so what the callback needs is captured by value. File dialogs also record each chosen
 * path in the FsScope that was passed in, which is how a pick becomes usable by other holders of
 * that scope.
 */
#include "platform/plugins/plugin_support.h"
#include "platform/plugins/plugins.h"

namespace quillo::platform::plugins {
namespace {

using Json = nlohmann::json;

// {title?, message, kind?: "info" | "warning" | "error", okLabel?, cancelLabel?}
Result<MessageDialog> message_dialog(const InvokeRequest& request, MessageDialog::Buttons buttons) {
  const CommandArgs args(request);
  MessageDialog dialog;
  dialog.buttons = buttons;
  dialog.message = QUILLO_TRY(args.text("message"));
  dialog.title = QUILLO_TRY(args.optional_text("title")).value_or("");
  const std::string kind = QUILLO_TRY(args.optional_text("kind")).value_or("info");
  // An absent kind was read as "info", which leaves the dialog's default kind untouched. A word
  // outside the three fails rather than falling back.
  if (kind == "warning")
    dialog.kind = MessageDialog::Kind::Warning;
  else if (kind == "error")
    dialog.kind = MessageDialog::Kind::Error;
  else if (kind != "info")
    return fail(args.failure("kind", "expected \"info\", \"warning\" or \"error\""));
  // The labels stay optional, so the backend can tell an absent label from an empty one; an absent
  // title was flattened to an empty string.
  dialog.ok_label = QUILLO_TRY(args.optional_text("okLabel"));
  dialog.cancel_label = QUILLO_TRY(args.optional_text("cancelLabel"));
  return dialog;
}

// Makes one command body per button set, which lets ask, confirm and message share the decoding
// and differ only in the captured value.
AsyncBody show_message(MessageDialog::Buttons buttons) {
  return [buttons](App& app, const InvokeRequest& request, Responder responder) {
    auto dialog = message_dialog(request, buttons);
    if (!dialog) return responder.reject(dialog.error());
    app.backend().dialogs().show_message(app.backend().find_window(request.window), *dialog,
                                         [buttons, responder](bool accepted) {
                                           // A dialog with a single button has no choice to
                                           // report, so `message` answers null whatever `accepted`
                                           // says; ask and confirm answer the boolean.
                                           if (buttons == MessageDialog::Buttons::Ok) return responder.resolve(nullptr);
                                           responder.resolve(accepted);
                                         });
  };
}

// {options: {title?, defaultPath?, directory?, multiple?, filters?: [{name, extensions}]}}
Result<FileDialog> file_dialog(const InvokeRequest& request, FileDialog::Mode mode) {
  const CommandArgs args(request);
  const Json options = QUILLO_TRY(args.optional_object("options"));
  const OptionReader reader(args, "options", options);
  FileDialog dialog;
  dialog.mode = mode;
  dialog.title = QUILLO_TRY(reader.text("title")).value_or("");
  // Without a path from the page, default_path keeps its initial value.
  if (auto path = QUILLO_TRY(reader.text("defaultPath"))) dialog.default_path = *path;
  // Only an open dialog reads these two. A save request that carries them does not fail, even with
  // wrong types, because they are never looked at.
  if (mode == FileDialog::Mode::Open) {
    dialog.directory = QUILLO_TRY(reader.boolean("directory")).value_or(false);
    dialog.multiple = QUILLO_TRY(reader.boolean("multiple")).value_or(false);
  }
  // raw() gives a null pointer for both an absent and a null `filters`, and the list then stays
  // empty.
  if (const Json* filters = reader.raw("filters")) {
    const auto malformed = [&] { return fail(reader.failure("filters", "expected a list of {name, extensions}")); };
    if (!filters->is_array()) return malformed();
    for (const Json& entry : *filters) {
      // is_object() has to come first, since value() throws on other JSON types. A missing member
      // turns into null through the default and so fails its type test.
      if (!entry.is_object() || !entry.value("name", Json()).is_string() ||
          !entry.value("extensions", Json()).is_array())
        return malformed();
      FileFilter filter{entry["name"].get<std::string>(), {}};
      for (const Json& extension : entry["extensions"]) {
        // One bad extension refuses the whole request. {name: "Text", extensions: ["txt", "md"]}
        // becomes one filter with two extensions.
        if (!extension.is_string()) return malformed();
        filter.extensions.push_back(extension.get<std::string>());
      }
      dialog.filters.push_back(std::move(filter));
    }
  }
  return dialog;
}

AsyncBody show_file(FileDialog::Mode mode, std::shared_ptr<FsScope> fs_scope) {
  return [mode, fs_scope](App& app, const InvokeRequest& request, Responder responder) {
    auto dialog = file_dialog(request, mode);
    if (!dialog) return responder.reject(dialog.error());
    // Copied out because the decoded dialog is local to this call, and the callback may run after
    // it has ended.
    const bool multiple = dialog->multiple;
    app.backend().dialogs().show_file(app.backend().find_window(request.window), *dialog,
                                      [fs_scope, multiple, responder](std::vector<std::filesystem::path> paths) {
                                        // What the user chose may be read and written for the rest of the run.
                                        for (const auto& path : paths) fs_scope->allow_picked(path);
                                        // The scope was widened before any answer goes out, so the
                                        // page can use a path as soon as it has it. No path
                                        // answers null. One pick answers "/a/b.txt" when
                                        // `multiple` is off, but ["/a/b.txt"] when it is on.
                                        if (paths.empty()) return responder.resolve(nullptr);
                                        if (!multiple) return responder.resolve(paths.front().string());
                                        Json list = Json::array();
                                        for (const auto& path : paths) list.push_back(path.string());
                                        responder.resolve(std::move(list));
                                      });
  };
}

}  // namespace

// Open and save hold the same scope object, so picks from either add up in one place.
std::unique_ptr<Plugin> dialog_plugin(std::shared_ptr<FsScope> fs_scope) {
  CommandTable table;
  table.async = {
      {"ask", show_message(MessageDialog::Buttons::YesNo)},
      {"confirm", show_message(MessageDialog::Buttons::OkCancel)},
      {"message", show_message(MessageDialog::Buttons::Ok)},
      {"open", show_file(FileDialog::Mode::Open, fs_scope)},
      {"save", show_file(FileDialog::Mode::Save, fs_scope)},
  };
  return std::make_unique<TablePlugin>("dialog", std::move(table));
}

}  // namespace quillo::platform::plugins
