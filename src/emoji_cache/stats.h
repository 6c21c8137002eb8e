#pragma once
// The cache's size across all packs, and its clearing.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "common/result.h"
#include "emoji_cache/cache_paths.h"
#include "emoji_cache/records.h"

namespace quillo::emoji_cache {

struct EmojiCacheWalkTotals {
  std::uint64_t total_bytes = 0;
  std::uint64_t asset_count = 0;
  std::set<std::string> pack_names;  // names of folders with a counted file at any depth
};

// Counts every file that is neither a meta nor a preview file, by name alone,
// with the size the listing reports (links not followed). Folder links are
// walked; one that leads back into a folder being walked counts as empty.
Result<EmojiCacheWalkTotals> walk_emoji_cache_stats(const std::filesystem::path& dir);
Result<EmojiCacheStats> collect_emoji_cache_stats(const EmojiCacheContext& context);
// Removes the root with everything in it and creates it again, empty.
Status reset_emoji_cache_dir(std::filesystem::path root);

}  // namespace quillo::emoji_cache
