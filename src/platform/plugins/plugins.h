#pragma once
// The framework's plugins beyond the core pair (core_plugins.h). Each answers
// "plugin:{name}|{command}" requests that passed the permission check.
#include <memory>

#include "platform/core/app.h"
#include "platform/core/command_access.h"

namespace quillo::platform::plugins {

// Windows and their web views ("window", "webview"). A command acts on the window
// named by its `label` argument, or on the caller's own window without one. Sizes
// and positions that the page reads are physical pixels; those it sets are logical
// unless they say {"type": "Physical"}.
std::unique_ptr<Plugin> window_plugin();
std::unique_ptr<Plugin> webview_plugin();
// Creates a window from the page's options ({label, url, title, width, height, ...})
// under `argument_key` of the request. Addresses are paths of the app, or http(s)
// addresses for remote pages; the new window shares the caller's web-view data.
Result<Window*> create_window_from_options(App& app, const InvokeRequest& request, const char* argument_key);

// Path arithmetic and the app's folders by name ("path").
std::unique_ptr<Plugin> path_plugin();

// Exit and restart ("process"). A restart ends the event loop; the caller of
// App::run then releases what must not outlive this process and calls
// `start_replacement`.
std::unique_ptr<Plugin> process_plugin();
// Starts a fresh copy of this executable with this process's arguments.
Status start_replacement(App& app);

// URLs in the user's default handler, bounded by `scope`, and a file shown in its
// folder ("opener").
std::unique_ptr<Plugin> opener_plugin(UrlScope scope);

// Message boxes and file pickers ("dialog"). Every path the user picks joins
// `fs_scope` for the rest of the run.
std::unique_ptr<Plugin> dialog_plugin(std::shared_ptr<FsScope> fs_scope);

// Files within `scope` ("fs"). Bytes travel as base64 text.
std::unique_ptr<Plugin> fs_plugin(std::shared_ptr<FsScope> scope);

// Notifications of the operating system ("notification").
std::unique_ptr<Plugin> notification_plugin();

// Registers every framework plugin in its order (dialog, fs, notification, opener,
// process, updater, then the core plugins) with the scopes of `permissions`, and
// the permission check itself. The "updater" plugin answers no command: the
// shell's own update commands are the front end's way in. Fails on malformed scopes.
Status install_framework_plugins(AppBuilder& builder, Permissions permissions);

}  // namespace quillo::platform::plugins
