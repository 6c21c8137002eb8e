/*
 * Formats the cache's log lines, holds its shared totals and measures elapsed time.
 */
#include "emoji_cache/cache_log.h"

#include "common/log.h"

namespace quillo::emoji_cache {

EmojiCacheCounters& emoji_cache_counters() {
  // Built on the first call, once even if threads race here; later calls share the same object.
  static EmojiCacheCounters counters;
  return counters;
}

void log_emoji_cache(std::string_view tag, std::string message) {
  log::info("app_lib::emoji_cache", "[emoji-cache][" + std::string(tag) + "] " + message);
}

std::uint64_t elapsed_ms(CacheClock::time_point since) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(CacheClock::now() - since).count());
}

}  // namespace quillo::emoji_cache
