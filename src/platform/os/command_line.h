#pragma once
// Windows passes a program one command line, which the program splits into its
// arguments itself (CommandLineToArgvW and the C run time share the rules).
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillo::platform {

// The command line that such a program splits back into exactly `program`
// followed by `arguments`. The program path is always quoted (its first word is
// read without backslash escapes); each argument is quoted only when it needs it.
// Fails for what no command line can carry: a quote in the program path, a NUL.
Result<std::string> windows_command_line(std::string_view program, std::span<const std::string> arguments);

}  // namespace quillo::platform
