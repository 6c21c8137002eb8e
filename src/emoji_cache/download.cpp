/*
 * Serves one sticker from the folder cache, or fetches it over the network and stores it with a
 * preview and a meta record. The key's files are listed first and the stored meta is compared with
 * the request; if they agree, the call ends there. Otherwise stale files go, the address is
 * fetched, the bytes must look like a picture, and one blocking step writes preview, asset and
 * meta. Both cleanups use the listing made at the start, so it has to be kept in step with what
 * was already deleted.
 */
#include "emoji_cache/download.h"

#include "common/http_client.h"
#include "common/text.h"
#include "common/url.h"
#include "emoji_cache/asset_meta.h"
#include "emoji_cache/cache_log.h"
#include "emoji_cache/extension.h"
#include "emoji_cache/image_codec.h"
#include "emoji_cache/preview.h"
#include "platform/core/async_runtime.h"

namespace quillo::emoji_cache {
namespace {

// A given hash decides alone, and the address is then not compared. A blank stored field agrees
// with anything: given "abc", a stored "" is a hit and a stored "abd" is a miss, even for the same
// address.
bool meta_agrees(const EmojiAssetMeta& stored, const std::string& given_hash, const std::string& url) {
  if (!given_hash.empty()) return stored.hash.empty() || stored.hash == given_hash;
  return trim_text(stored.source_url).empty() || stored.source_url == url;
}

std::optional<std::string> optional_path_text(const std::optional<fs::path>& path) {
  return path ? std::optional(path_text(*path)) : std::nullopt;
}

}  // namespace

Result<CachedEmojiAsset> download_and_cache_emoji_asset(const EmojiCacheContext& context,
                                                        const CacheEmojiAssetArgs& args) {
  const auto start = CacheClock::now();
  // The trimmed address is used throughout: it is compared with the meta, fetched, searched for an
  // extension and stored, so padding in a request cannot cause a miss.
  const std::string url(trim_text(args.remote_url));
  if (url.empty()) return fail("remote_url is required");
  const std::string key = emoji_asset_key(args.asset_id);
  const fs::path dir = QUILLO_TRY(emoji_pack_cache_dir(context, args.pack_id));
  const std::string given_hash(args.hash ? trim_text(*args.hash) : std::string_view());
  const std::string labels =
      "assetId=" + std::string(trim_text(args.asset_id)) + " packId=" + args.pack_id.value_or("");

  // One listing finds the asset and what a new download must clear: the stale
  // asset, or a preview left behind without its asset.
  EmojiKeyFiles old_files = find_emoji_key_files(dir, key);
  if (const auto& existing = old_files.asset) {
    // Without a meta record the empty default is compared, which agrees with every request, so the
    // asset found is reused.
    if (meta_agrees(read_emoji_asset_meta(dir, key).value_or(EmojiAssetMeta{}), given_hash, url)) {
      // An error here ends the call and does not lead to a new download. A hit without a preview
      // is still served, with an empty preview path.
      const auto preview = QUILLO_TRY(await_emoji_preview_resolve(dir, key, *existing));
      const auto total = count_emoji_cache_event(emoji_cache_counters().hits);
      CachedEmojiAsset asset{path_text(*existing), optional_path_text(preview)};
      log_emoji_cache("cache-hit", labels + " elapsed=" + std::to_string(elapsed_ms(start)) +
                                       "ms totalHits=" + std::to_string(total) + " path=" + asset.file_path);
      return asset;
    }
    // The result has two layers: the outer one tells whether the blocking task ran, the inner one
    // how the removal went. From here on a failed fetch leaves the key without an asset.
    auto removed = platform::AsyncRuntime::global().run_blocking(
        [&dir, &key, &old_files] { return remove_emoji_key_files(dir, key, old_files); });
    if (!removed) return fail("spawn emoji cache cleanup failed: " + removed.error());
    QUILLO_TRY_STATUS(*removed);
    // These files are gone now, so the listing is emptied to match; the removal in the write step
    // below gets the same record again.
    old_files.files.clear();
    old_files.meta = false;
  }

  auto client = http::Client::create({.timeout = context.options.download_timeout,
                                      .max_redirects = 10,
                                      .max_body_bytes = context.options.max_body_bytes,
                                      .peers = context.options.peers});
  if (!client) return fail("build emoji download client failed: " + client.error().text());
  const auto download_start = CacheClock::now();
  // The task owns its client and a copy of the address. Again there are two layers: `fetched`
  // fails when the task did, `response` when the request did.
  auto fetched = platform::AsyncRuntime::global().run_network(
      [client = std::move(*client), url]() mutable { return client.get({.url = url, .read_error_body = false}); });
  if (!fetched) return fail("download emoji asset failed: " + fetched.error());
  auto& response = *fetched;
  if (!response) {
    const bool body_failed = response.error().kind == http::ErrorKind::Body;
    return fail((body_failed ? "read emoji asset bytes failed: " : "download emoji asset failed: ") +
                response.error().text());
  }
  if (response->status < 200 || response->status > 299)
    return fail("download emoji asset failed with status " + http::status_text(response->status));
  std::string bytes = std::move(response->body);
  // Sticker addresses come from peers' messages and the page reads cached files
  // back: only pictures are kept, never whatever else an address answers.
  if (!sniff_image_format(bytes))
    return fail("download emoji asset failed: the response is not a PNG, JPEG, GIF, WebP or SVG image");
  {
    const auto total = count_emoji_cache_event(emoji_cache_counters().downloads);
    log_emoji_cache("download", labels + " bytes=" + std::to_string(bytes.size()) +
                                    " downloadElapsed=" + std::to_string(elapsed_ms(download_start)) +
                                    "ms totalDownloads=" + std::to_string(total) +
                                    " url=" + url::without_credentials(url));
  }

  const std::string content_type = content_type_for_extension(response->header("content-type"));
  // With key "smile" and an address ending in "a.PNG?x=1" the name is "smile.png". An extension
  // holds no '.', which is_emoji_asset_name needs to match the file to its key.
  const std::string file_name = key + "." + choose_emoji_extension(url, content_type, args.asset_type.value_or(""));
  const fs::path asset_path = dir / file_name;
  const auto write_start = CacheClock::now();
  // One blocking step: the old files and meta go (a meta or preview left behind
  // without its asset too), then the preview, the asset and its meta are written.
  auto written = platform::AsyncRuntime::global().run_blocking([&]() -> PreviewOutcome {
    // An old asset may have another extension, so writing the new one would not replace it and the
    // key would have two.
    QUILLO_TRY_STATUS(remove_emoji_key_files(dir, key, old_files));
    // The preview comes first because it needs `bytes`, which the asset write then takes over, and
    // because the meta records the preview's file name, or an empty one when there is none.
    auto preview = QUILLO_TRY(write_emoji_preview(dir, key, bytes));
    EmojiAssetMeta meta{given_hash, url, file_name, preview ? preview->filename().string() : std::string()};
    QUILLO_TRY_STATUS(write_emoji_asset_file(asset_path, std::move(bytes), dir, key, std::move(meta)));
    return preview;
  });
  if (!written) return fail("spawn emoji cache write failed: " + written.error());
  const auto preview = QUILLO_TRY(std::move(*written));
  const auto total = count_emoji_cache_event(emoji_cache_counters().writes);
  CachedEmojiAsset asset{path_text(asset_path), optional_path_text(preview)};
  log_emoji_cache("write", labels + " writeElapsed=" + std::to_string(elapsed_ms(write_start)) +
                               "ms totalWrites=" + std::to_string(total) +
                               " totalElapsed=" + std::to_string(elapsed_ms(start)) + "ms path=" + asset.file_path);
  return asset;
}

}  // namespace quillo::emoji_cache
