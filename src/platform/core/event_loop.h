#pragma once
#include <chrono>
#include <functional>

namespace quillo::platform {

// The main thread's event loop. post() and post_delayed() may be called from any
// thread; the task always runs on the main thread.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual void post(std::function<void()> task) = 0;
  virtual void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Ends the loop; run() then returns `code`. The first request wins.
  virtual void exit(int code) = 0;
};

}  // namespace quillo::platform
