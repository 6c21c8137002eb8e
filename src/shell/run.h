#pragma once

namespace quillo::shell {

// The shell's entry: builds the context and the application, runs the event loop
// and ends the process with its exit code.
[[noreturn]] void run();

}  // namespace quillo::shell
