#pragma once
// The asynchronous run time: a few workers for command tasks, a pool for blocking
// local work (file I/O, image coding) and a pool of its own for network work. A
// task hands blocking work to its pool with run_blocking() or run_network() and
// waits for it. Network work may wait on a slow server for its whole time limit,
// so it never runs on the workers or the blocking pool: a stalled download cannot
// hold up storage or any other command.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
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
  // Whether the calling thread is one of this pool's.
  bool runs_here() const;

 private:
  // A thread's own wake-up: a task goes to the thread that became idle last, whose
  // caches and heap are still warm, instead of to the one idle longest.
  struct Sleeper {
    std::condition_variable wake;
    bool woken = false;
  };
  void work(std::size_t index);
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::unique_ptr<Sleeper>> sleepers_;  // one per thread
  std::vector<std::size_t> idle_;                   // indices, the latest idle last
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

class AsyncRuntime {
 public:
  AsyncRuntime(std::size_t workers, std::size_t blocking_threads, std::size_t network_threads);
  // The process-wide run time, started on first use.
  static AsyncRuntime& global();

  // Runs `task` on a worker; its handle is not kept. A task that throws is
  // reported on standard error and ends; tasks answer their callers themselves.
  void spawn(std::function<void()> task);
  // The same on the network pool, for tasks that spend their time on the network.
  void spawn_network(std::function<void()> task);

  // Runs `fn` on the blocking pool and waits for it. A task that throws does not
  // complete: its failure comes back as "task {id} panicked with message \"...\"".
  // The pools exist so that workers never block: called from any thread but a
  // worker, `fn` runs in place, with the same failures.
  template <class F>
  Result<std::invoke_result_t<F>> run_blocking(F&& fn) {
    if (!workers_.runs_here()) return run_in_place(std::forward<F>(fn));
    return run_on(blocking_, std::forward<F>(fn));
  }

  // Runs `fn` on the network pool and waits for it, with run_blocking's failures.
  // Only workers and the blocking pool hand it over; a network task, or any
  // thread outside the run time, runs it in place.
  template <class F>
  Result<std::invoke_result_t<F>> run_network(F&& fn) {
    if (!workers_.runs_here() && !blocking_.runs_here()) return run_in_place(std::forward<F>(fn));
    return run_on(network_, std::forward<F>(fn));
  }

 private:
  template <class F>
  Result<std::invoke_result_t<F>> run_on(ThreadPool& pool, F&& fn) {
    using R = std::invoke_result_t<F>;
    std::packaged_task<R()> task(std::forward<F>(fn));
    auto future = task.get_future();
    const unsigned long long id = next_task_id();
    pool.submit([task = std::make_shared<std::packaged_task<R()>>(std::move(task))] { (*task)(); });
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

  template <class F>
  Result<std::invoke_result_t<F>> run_in_place(F&& fn) {
    using R = std::invoke_result_t<F>;
    const unsigned long long id = next_task_id();
    try {
      if constexpr (std::is_void_v<R>) {
        std::forward<F>(fn)();
        return {};
      } else {
        return std::forward<F>(fn)();
      }
    } catch (const std::exception& error) {
      return fail(panic_text(id, error.what()));
    } catch (...) {
      return fail(panic_text(id, "unknown failure"));
    }
  }

  unsigned long long next_task_id();
  static std::string panic_text(unsigned long long id, const char* what);
  ThreadPool workers_;
  ThreadPool blocking_;
  ThreadPool network_;
};

}  // namespace quillo::platform
