#include "emoji_cache/emoji_commands.h"

#include "emoji_cache/stats.h"
#include "platform/core/async_runtime.h"

namespace quillo::emoji_cache {

EmojiCacheContext emoji_cache_context(const platform::App& app) { return {app.info().identifier, {}}; }

Result<nlohmann::ordered_json> cache_emoji_asset(const EmojiCacheContext& context, const CacheEmojiAssetArgs& args) {
  return cached_emoji_asset_to_json(QUILLO_TRY(download_and_cache_emoji_asset(context, args)));
}

Result<nlohmann::ordered_json> resolve_cached_emoji_asset(const EmojiCacheContext& context,
                                                          const ResolveCachedEmojiAssetArgs& args) {
  const auto found = QUILLO_TRY(resolve_cached_emoji_asset_body(context, args));
  return found ? cached_emoji_asset_to_json(*found) : nlohmann::ordered_json(nullptr);
}

Result<nlohmann::ordered_json> get_emoji_cache_stats(const EmojiCacheContext& context,
                                                     const std::optional<std::string>&) {
  return emoji_cache_stats_to_json(QUILLO_TRY(collect_emoji_cache_stats(context)));
}

Result<nlohmann::ordered_json> clear_emoji_cache(const EmojiCacheContext& context, const std::optional<std::string>&) {
  const fs::path root = QUILLO_TRY(emoji_cache_root(context));
  auto reset = platform::AsyncRuntime::global().run_blocking([root] { return reset_emoji_cache_dir(root); });
  if (!reset) return fail("spawn emoji cache reset failed: " + reset.error());
  QUILLO_TRY_STATUS(*reset);
  return emoji_cache_stats_to_json({path_text(root), 0, 0, 0});
}

Result<nlohmann::ordered_json> cache_emoji_asset(platform::App& app, const CacheEmojiAssetArgs& args) {
  return cache_emoji_asset(emoji_cache_context(app), args);
}

Result<nlohmann::ordered_json> resolve_cached_emoji_asset(platform::App& app, const ResolveCachedEmojiAssetArgs& args) {
  return resolve_cached_emoji_asset(emoji_cache_context(app), args);
}

Result<nlohmann::ordered_json> get_emoji_cache_stats(platform::App& app, const std::optional<std::string>& user_id) {
  return get_emoji_cache_stats(emoji_cache_context(app), user_id);
}

Result<nlohmann::ordered_json> clear_emoji_cache(platform::App& app, const std::optional<std::string>& user_id) {
  return clear_emoji_cache(emoji_cache_context(app), user_id);
}

}  // namespace quillo::emoji_cache
