/*
 * Adds up the cache by a recursive walk and can empty the whole root. Each level returns its own
 * totals and the caller merges them, while one set of folder identities, shared by all levels,
 * holds the folders now being walked and stops link loops. The pack count is the size of the
 * merged name set.
 */
#include "emoji_cache/stats.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace quillo::emoji_cache {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

Result<EmojiCacheWalkTotals> walk(const fs::path& dir, std::set<FolderId>& walking) {
  EmojiCacheWalkTotals totals;
  struct stat folder;
  std::optional<FolderId> id;
  // stat follows links, so a link and its target give the same device and inode pair. When it
  // fails, no identity is recorded and the listing below decides the result.
  if (::stat(dir.c_str(), &folder) == 0) {
    id = FolderId{folder.st_dev, folder.st_ino};
    if (!walking.insert(*id).second) return totals;
  }
  std::optional<std::string> failure;
  const std::error_code opened = for_each_dir_entry(dir, [&](const DirEntry& entry) {
    const fs::path path = entry.path();
    if (is_dir_following_links(path)) {
      auto inner = walk(path, walking);
      if (!inner) {
        failure = std::move(inner).error();
        return false;
      }
      totals.total_bytes += inner->total_bytes;
      totals.asset_count += inner->asset_count;
      // Names gather at every depth: for root/p/sub/x.png the set ends up with "sub" and "p", a
      // pack count of 2. Equal names in different places count once.
      if (inner->asset_count > 0) totals.pack_names.insert(lossy_utf8(entry.name));
      totals.pack_names.merge(inner->pack_names);
      return true;
    }
    if (!is_valid_utf8(entry.name) || is_any_emoji_meta_name(entry.name) || is_any_emoji_preview_name(entry.name))
      return true;
    struct stat file;
    // Counted before lstat, so a file that cannot be examined still counts, with no bytes.
    totals.asset_count += 1;
    if (::lstat(path.c_str(), &file) == 0) totals.total_bytes += static_cast<std::uint64_t>(file.st_size);
    return true;
  });
  // Leaving the folder frees its identity. A folder reached by two separate links is thus counted
  // twice, and only a link back to an enclosing folder is cut off.
  if (id) walking.erase(*id);
  if (opened && opened != std::errc::no_such_file_or_directory)
    return fail("read emoji cache dir failed: " + os_error_text(opened));
  if (failure) return fail(std::move(*failure));
  return totals;
}

}  // namespace

nlohmann::ordered_json emoji_cache_stats_to_json(const EmojiCacheStats& stats) {
  nlohmann::ordered_json json;
  json["rootDir"] = stats.root_dir;
  json["totalBytes"] = stats.total_bytes;
  json["assetCount"] = stats.asset_count;
  json["packCount"] = stats.pack_count;
  return json;
}

Result<EmojiCacheWalkTotals> walk_emoji_cache_stats(const fs::path& dir) {
  std::set<FolderId> walking;
  return walk(dir, walking);
}

Result<EmojiCacheStats> collect_emoji_cache_stats(const EmojiCacheContext& context) {
  const fs::path root = QUILLO_TRY(emoji_cache_root(context));
  const auto totals = QUILLO_TRY(walk_emoji_cache_stats(root));
  return EmojiCacheStats{path_text(root), totals.total_bytes, totals.asset_count, totals.pack_names.size()};
}

Status reset_emoji_cache_dir(fs::path root) {
  std::error_code ec;
  fs::remove_all(root, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fail("clear emoji cache failed: " + os_error_text(ec));
  if ((ec = create_private_directories(root))) return fail("recreate emoji cache dir failed: " + os_error_text(ec));
  return {};
}

}  // namespace quillo::emoji_cache
