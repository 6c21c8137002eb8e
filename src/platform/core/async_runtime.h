#pragma once
// The asynchronous run time: a few workers for command tasks and a larger pool for
// blocking work (file I/O, image coding, blocking HTTP). A worker task that needs
// blocking work hands it to the pool with run_blocking() and waits for it.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/result.h"

namespace quillo::platform {

class ThreadPool {
 public:
  ThreadPool(std::string name, std::size_t threads);
  ~ThreadPool();  // finishes queued tasks, then joins
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  void submit(std::function<void()> task);

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

class AsyncRuntime {
 public:
  AsyncRuntime(std::size_t workers, std::size_t blocking_threads);
  // The process-wide run time, started on first use.
  static AsyncRuntime& global();

  // Runs `task` on a worker; its handle is not kept. A task that throws is
  // reported on standard error and ends; tasks answer their callers themselves.
  void spawn(std::function<void()> task);

  // Runs `fn` on the blocking pool and waits for it. A task that throws does not
  // complete: its failure comes back as "task {id} panicked with message \"...\"".
  template <class F>
  Result<std::invoke_result_t<F>> run_blocking(F&& fn) {
    using R = std::invoke_result_t<F>;
    std::packaged_task<R()> task(std::forward<F>(fn));
    auto future = task.get_future();
    const unsigned long long id = next_task_id();
    blocking_.submit([task = std::make_shared<std::packaged_task<R()>>(std::move(task))] { (*task)(); });
    try {
      if constexpr (std::is_void_v<R>) {
        future.get();
        return {};
      } else {
        return future.get();
      }
    } catch (const std::exception& error) {
      return fail(panic_text(id, error.what()));
    } catch (...) {
      return fail(panic_text(id, "unknown failure"));
    }
  }

 private:
  unsigned long long next_task_id();
  static std::string panic_text(unsigned long long id, const char* what);
  ThreadPool workers_;
  ThreadPool blocking_;
};

}  // namespace quillo::platform
