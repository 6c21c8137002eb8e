#pragma once
// The body of cache_emoji_asset: reuse the key's cached file when its meta record
// agrees with the request, else download, preview and store it.
#include <optional>
#include <string>

#include "common/result.h"
#include "emoji_cache/cache_paths.h"
#include "emoji_cache/records.h"

namespace quillo::emoji_cache {

struct CacheEmojiAssetArgs {
  std::string user_id;  // decoded and not used
  std::optional<std::string> pack_id;
  std::string asset_id;
  std::string remote_url;
  std::optional<std::string> hash;
  std::optional<std::string> asset_type;
};

Result<CachedEmojiAsset> download_and_cache_emoji_asset(const EmojiCacheContext& context,
                                                        const CacheEmojiAssetArgs& args);

}  // namespace quillo::emoji_cache
