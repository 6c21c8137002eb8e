#pragma once
// Running a program by its full path through CreateProcessW, never through a
// search, with its arguments quoted so that it reads them back exactly.
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillo::platform::win32 {

// Runs `program` without a console window and waits until it ends; its exit code.
// Fails with the system's error text when it cannot be started.
Result<unsigned long> run_command_line(std::string_view program, std::span<const std::string> arguments);

}  // namespace quillo::platform::win32
