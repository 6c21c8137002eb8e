#pragma once
// Finding a cached asset without the network: the pack's folder first, then every
// first-level folder of the cache root, each followed by its own sub-folders.
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "emoji_cache/cache_paths.h"
#include "emoji_cache/records.h"

namespace quillo::emoji_cache {

struct ResolveCachedEmojiAssetArgs {
  std::string user_id;  // decoded and not used
  std::optional<std::string> pack_id;
  std::string asset_id;
};

Result<std::optional<std::filesystem::path>> find_cached_emoji_asset(const EmojiCacheContext& context,
                                                                     const std::optional<std::string>& pack_id,
                                                                     const std::string& asset_id);

// Nothing when the asset is not cached; a found asset gets its preview made sure of.
Result<std::optional<CachedEmojiAsset>> resolve_cached_emoji_asset_body(const EmojiCacheContext& context,
                                                                        const ResolveCachedEmojiAssetArgs& args);

}  // namespace quillo::emoji_cache
