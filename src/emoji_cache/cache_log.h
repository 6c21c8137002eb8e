#pragma once
// The cache's log lines "[emoji-cache][{tag}] {message}" (Info, target
// "app_lib::emoji_cache") and the four process-wide totals they print.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillo::emoji_cache {

struct EmojiCacheCounters {
  std::atomic<std::uint64_t> hits{0};
  std::atomic<std::uint64_t> misses{0};
  std::atomic<std::uint64_t> downloads{0};
  std::atomic<std::uint64_t> writes{0};
};

// Zero at start, never reset.
EmojiCacheCounters& emoji_cache_counters();
// Adds one and gives the new total.
inline std::uint64_t count_emoji_cache_event(std::atomic<std::uint64_t>& counter) { return counter.fetch_add(1) + 1; }

void log_emoji_cache(std::string_view tag, std::string message);

using CacheClock = std::chrono::steady_clock;
// Whole milliseconds since `since`, the remainder dropped.
std::uint64_t elapsed_ms(CacheClock::time_point since);

}  // namespace quillo::emoji_cache
