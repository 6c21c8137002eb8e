/*
 * Runs a function on a pthread with a chosen stack size and blocks until it has finished. Setup
 * errors come back as a failed Status; the body's own outcome is not reported.
 */
#include "platform/core/thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace quillo::platform {
namespace {
struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* raw) {
  auto* start = static_cast<ThreadStart*>(raw);
  // Linux limits a thread name to 15 bytes plus the terminator and refuses longer ones, so it is
  // cut.
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  start->body();
  return nullptr;
}
}  // namespace

Status run_on_thread(const std::string& name, std::size_t stack_bytes, std::function<void()> body) {
  const std::string failure = "unable to create thread with " + std::to_string(stack_bytes >> 20) + "MiB stack: ";
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) return fail(failure + std::strerror(error));
  std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)> guard(&attributes, pthread_attr_destroy);
  if (int error = pthread_attr_setstacksize(&attributes, stack_bytes)) return fail(failure + std::strerror(error));
  // Lives on the caller's stack; the join below keeps it valid while the thread uses it.
  ThreadStart start{name, std::move(body)};
  pthread_t thread;
  if (int error = pthread_create(&thread, &attributes, thread_main, &start))
    return fail(failure + std::strerror(error));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace quillo::platform
