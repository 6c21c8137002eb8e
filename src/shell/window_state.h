#pragma once
#include <mutex>

namespace quillo::shell {

// Whether a close of the main window hides it instead of ending the process.
struct MainWindowCloseBehaviorState {
  std::mutex mutex;
  bool hide_on_close = false;
};

}  // namespace quillo::shell
