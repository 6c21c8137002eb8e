/*
 * Hands each record to one replaceable sink; an empty Sink turns logging off.
 */
#include "common/log.h"

#include <memory>
#include <mutex>

namespace quillo::log {
namespace {
std::mutex sink_mutex;
std::shared_ptr<const Sink> current_sink;
}  // namespace

void set_sink(Sink sink) {
  auto next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sink_mutex);
  current_sink = std::move(next);
}

void write(Level level, std::string_view target, std::string_view message) {
  std::shared_ptr<const Sink> sink;
  {
    // Held only for the copy: the sink runs unlocked, so it may log itself, and the copy outlives
    // a replacement.
    std::lock_guard lock(sink_mutex);
    sink = current_sink;
  }
  if (sink) (*sink)(level, target, message);
}

}  // namespace quillo::log
