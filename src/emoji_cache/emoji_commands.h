#pragma once
// The four emoji cache commands as the dispatcher calls them, on a worker of the
// async run time with their arguments decoded. Each answers a JSON value whose
// member order is part of the answer, or an error text for the page.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/result.h"
#include "emoji_cache/cache_paths.h"
#include "emoji_cache/download.h"
#include "emoji_cache/lookup.h"
#include "platform/core/app.h"
#include "platform/core/command_table.h"

namespace quillo::emoji_cache {

// The app's cache folders with the production limits (20 s download timeout).
EmojiCacheContext emoji_cache_context(const platform::App& app);

// {"filePath","previewFilePath"}.
Result<nlohmann::ordered_json> cache_emoji_asset(platform::App& app, const CacheEmojiAssetArgs& args);
// {"filePath","previewFilePath"}, or null when the asset is not cached.
Result<nlohmann::ordered_json> resolve_cached_emoji_asset(platform::App& app, const ResolveCachedEmojiAssetArgs& args);
// {"rootDir","totalBytes","assetCount","packCount"}.
Result<nlohmann::ordered_json> get_emoji_cache_stats(platform::App& app, const std::optional<std::string>& user_id);
// The same record with zero counts, once the cache is empty.
Result<nlohmann::ordered_json> clear_emoji_cache(platform::App& app, const std::optional<std::string>& user_id);

// The same commands on an explicit context (tests, benchmarks).
Result<nlohmann::ordered_json> cache_emoji_asset(const EmojiCacheContext& context, const CacheEmojiAssetArgs& args);
Result<nlohmann::ordered_json> resolve_cached_emoji_asset(const EmojiCacheContext& context,
                                                          const ResolveCachedEmojiAssetArgs& args);
Result<nlohmann::ordered_json> get_emoji_cache_stats(const EmojiCacheContext& context,
                                                     const std::optional<std::string>& user_id);
Result<nlohmann::ordered_json> clear_emoji_cache(const EmojiCacheContext& context,
                                                 const std::optional<std::string>& user_id);

// The four commands as the dispatcher registers them.
platform::CommandTable emoji_cache_command_table();

}  // namespace quillo::emoji_cache
