#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "common/result.h"

namespace quillo::platform {

// Runs `body` on a new thread with the given stack size and waits for it.
// Fails with "unable to create thread with {n}MiB stack: {os error}".
Status run_on_thread(const std::string& name, std::size_t stack_bytes, std::function<void()> body);

}  // namespace quillo::platform
