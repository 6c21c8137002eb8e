/*
 * Runs queued tasks on fixed sets of threads. submit() queues a task and wakes an idle thread if
 * there is one, and work() takes tasks in order until the pool stops; the queue, the idle list and
 * the woken flags are shared under mutex_. AsyncRuntime puts three such pools side by side, and
 * spawned tasks pass through run_reporting_failure.
 */
#include "platform/core/async_runtime.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>

namespace quillo::platform {
namespace {

thread_local const ThreadPool* current_pool = nullptr;

// An exception that left a pool thread's function would end the process, so it stops here.
void run_reporting_failure(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "async task failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "async task failed\n");
  }
}

}  // namespace

ThreadPool::ThreadPool(std::string name, std::size_t threads) {
  // All sleepers exist before the first thread starts, since work() picks up its own at once.
  for (std::size_t i = 0; i < threads; ++i) sleepers_.push_back(std::make_unique<Sleeper>());
  for (std::size_t i = 0; i < threads; ++i) {
    threads_.emplace_back([this, i] { work(i); });
    // Linux takes thread names of at most 15 characters and refuses longer ones.
    pthread_setname_np(threads_.back().native_handle(), name.substr(0, 15).c_str());
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  for (auto& sleeper : sleepers_) sleeper->wake.notify_one();
  for (auto& thread : threads_) thread.join();
}

void ThreadPool::submit(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  tasks_.push_back(std::move(task));
  if (idle_.empty()) return;  // every thread is busy: the next one done takes it
  Sleeper& sleeper = *sleepers_[idle_.back()];
  idle_.pop_back();
  // Tells a real wake-up from a spurious one. The thread has already left idle_, so two quick
  // submits wake two different threads.
  sleeper.woken = true;
  lock.unlock();
  sleeper.wake.notify_one();
}

bool ThreadPool::runs_here() const { return current_pool == this; }

void ThreadPool::work(std::size_t index) {
  current_pool = this;
  Sleeper& self = *sleepers_[index];
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!tasks_.empty()) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // its captures go before the lock is taken again
      lock.lock();
      continue;
    }
    // Reached only with an empty queue, so tasks queued before the stop still run.
    if (stopping_) return;
    self.woken = false;
    idle_.push_back(index);
    self.wake.wait(lock, [&] { return self.woken || stopping_; });
    if (!self.woken) std::erase(idle_, index);  // stopping
  }
}

AsyncRuntime::AsyncRuntime(std::size_t workers, std::size_t blocking_threads, std::size_t network_threads)
    : workers_("async-worker", workers),
      blocking_("async-blocking", blocking_threads),
      network_("async-network", network_threads) {}

// hardware_concurrency may report 0, so the number of workers is held at 2 or more.
AsyncRuntime& AsyncRuntime::global() {
  // Never destroyed: tasks may still run while the process exits. Network threads
  // mostly wait, so there are more of them than cores; beyond 16 transfers at
  // once, further ones queue.
  static AsyncRuntime* runtime = new AsyncRuntime(std::max(2u, std::thread::hardware_concurrency()), 16, 16);
  return *runtime;
}

void AsyncRuntime::spawn(std::function<void()> task) {
  workers_.submit([task = std::move(task)] { run_reporting_failure(task); });
}

void AsyncRuntime::spawn_network(std::function<void()> task) {
  network_.submit([task = std::move(task)] { run_reporting_failure(task); });
}

unsigned long long AsyncRuntime::next_task_id() {
  static std::atomic<unsigned long long> next{1};
  return next++;
}

std::string AsyncRuntime::panic_text(unsigned long long id, const char* what) {
  return "task " + std::to_string(id) + " panicked with message \"" + what + "\"";
}

}  // namespace quillo::platform
