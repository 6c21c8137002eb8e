/*
 * Looks up an emoji asset in the on-disk cache and pairs it with its preview, as paths that can be
 * turned into JSON. A resolve searches first; a miss ends there with an empty optional, while a
 * hit goes on to wait for the preview. Both outcomes are counted and logged with the elapsed time.
 */
#include "emoji_cache/lookup.h"

#include "common/text.h"
#include "emoji_cache/cache_log.h"
#include "emoji_cache/preview.h"

namespace quillo::emoji_cache {

nlohmann::ordered_json cached_emoji_asset_to_json(const CachedEmojiAsset& asset) {
  nlohmann::ordered_json json;
  json["filePath"] = asset.file_path;
  // The key is written even without a preview, as null, so readers can rely on its presence.
  json["previewFilePath"] = asset.preview_file_path ? nlohmann::ordered_json(*asset.preview_file_path) : nullptr;
  return json;
}

Result<std::optional<fs::path>> find_cached_emoji_asset(const EmojiCacheContext& context,
                                                        const std::optional<std::string>& pack_id,
                                                        const std::string& asset_id) {
  const std::string key = emoji_asset_key(asset_id);
  // The pack is only a hint: if its directory lacks the asset, the whole cache is still searched.
  if (pack_id) {
    const fs::path pack_dir = QUILLO_TRY(emoji_pack_cache_dir(context, pack_id));
    if (auto found = find_emoji_asset_in_dir(pack_dir, key)) return found;
  }
  const fs::path root = QUILLO_TRY(emoji_cache_root(context));
  std::optional<fs::path> found;
  // The callbacks return true to continue and false to stop. For root/a/b, a is searched before b;
  // files directly in root are skipped.
  for_each_dir_entry(root, [&](const DirEntry& entry) {
    const fs::path pack = entry.path();
    if (!is_dir_following_links(pack)) return true;
    if ((found = find_emoji_asset_in_dir(pack, key))) return false;
    for_each_dir_entry(pack, [&](const DirEntry& sub_entry) {
      const fs::path sub = sub_entry.path();
      if (!is_dir_following_links(sub)) return true;
      found = find_emoji_asset_in_dir(sub, key);
      return !found;
    });
    // Stopping the inner walk does not stop this one, so the shared result is checked again.
    return !found;
  });
  return found;
}

Result<std::optional<CachedEmojiAsset>> resolve_cached_emoji_asset_body(const EmojiCacheContext& context,
                                                                        const ResolveCachedEmojiAssetArgs& args) {
  const auto start = CacheClock::now();
  const auto found = QUILLO_TRY(find_cached_emoji_asset(context, args.pack_id, args.asset_id));
  const std::string asset_label(trim_text(args.asset_id));
  const std::string pack_label = args.pack_id.value_or("");
  if (!found) {
    const auto total = count_emoji_cache_event(emoji_cache_counters().misses);
    log_emoji_cache("resolve-miss", "assetId=" + asset_label + " packId=" + pack_label + " elapsed=" +
                                        std::to_string(elapsed_ms(start)) + "ms totalMisses=" + std::to_string(total));
    return std::optional<CachedEmojiAsset>();
  }
  // A bare file name has an empty parent path, leaving no directory to resolve the preview in.
  fs::path dir = found->parent_path();
  if (dir.empty()) return fail("resolve emoji preview dir failed");
  // A preview error fails the whole resolve before the hit is counted; an absent preview does not.
  const auto preview = QUILLO_TRY(await_emoji_preview_resolve(std::move(dir), emoji_asset_key(args.asset_id), *found));
  const auto total = count_emoji_cache_event(emoji_cache_counters().hits);
  CachedEmojiAsset asset{path_text(*found), preview ? std::optional(path_text(*preview)) : std::nullopt};
  log_emoji_cache("resolve-hit", "assetId=" + asset_label + " packId=" + pack_label +
                                     " elapsed=" + std::to_string(elapsed_ms(start)) +
                                     "ms totalHits=" + std::to_string(total) + " path=" + asset.file_path);
  return std::optional(std::move(asset));
}

}  // namespace quillo::emoji_cache
