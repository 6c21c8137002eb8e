#pragma once
// The shell's own commands (logs, windows, tray, instance profile, the runtime
// configuration, the OS permission and macOS commands) as the dispatcher registers them.
#include "platform/core/command_table.h"

namespace quillo::shell {

platform::CommandTable shell_command_table();

}  // namespace quillo::shell
