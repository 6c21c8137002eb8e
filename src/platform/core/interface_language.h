#pragma once
// The interface speaks Chinese whatever the environment's language, so the toolkit's own
// texts (the file chooser's buttons and places, its errors) must too.

namespace quillo::platform {

// The message languages of the interface, in gettext's LANGUAGE form.
inline constexpr const char* kInterfaceLanguages = "zh_CN:zh";

// Makes this process's translated messages those of the interface. Call once the
// toolkit has set the locale from the environment and before it shows any text: sets
// LANGUAGE, and where the messages' locale is "C" or "POSIX" (gettext ignores LANGUAGE
// there) takes "C.UTF-8" for the messages only.
void use_interface_language_for_messages();

}  // namespace quillo::platform
