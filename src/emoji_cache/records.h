#pragma once
// The two answers of the cache commands, as the front end receives them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quillo::emoji_cache {

struct CachedEmojiAsset {
  std::string file_path;
  std::optional<std::string> preview_file_path;
};

struct EmojiCacheStats {
  std::string root_dir;
  std::uint64_t total_bytes = 0;
  std::uint64_t asset_count = 0;
  std::uint64_t pack_count = 0;
};

// {"filePath":…,"previewFilePath":… or null}
nlohmann::ordered_json cached_emoji_asset_to_json(const CachedEmojiAsset& asset);
// {"rootDir":…,"totalBytes":…,"assetCount":…,"packCount":…}
nlohmann::ordered_json emoji_cache_stats_to_json(const EmojiCacheStats& stats);

}  // namespace quillo::emoji_cache
