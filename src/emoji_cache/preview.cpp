/*
 * Keeps a small PNG beside a cached asset and deletes the files of a key. ensure_emoji_preview
 * searches the folder first; only without a hit does it read the asset and pass the bytes to
 * write_emoji_preview, which decodes, creates the folder and saves, in that order. Removal is
 * split the same way: one function lists the key's files, the other deletes what a listing holds.
 * The await_* functions wrap these blocking calls and merge a failure of the task itself into the
 * result of the work.
 */
#include "emoji_cache/preview.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "emoji_cache/asset_meta.h"
#include "emoji_cache/cache_paths.h"
#include "emoji_cache/image_codec.h"
#include "platform/core/async_runtime.h"

namespace quillo::emoji_cache {
namespace {

// Removes one file; one that is already gone counts as removed.
Status delete_file(const fs::path& path) {
  // errno is read only after unlink has failed, so a stale value from an earlier call cannot
  // decide the outcome.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return fail(os_error_text(errno));
}

template <class R>
R awaited(std::string_view step, Result<R> joined) {
  // Two results are nested here: the outer one tells whether the task ran, and R is the work's own
  // result. An inner failure therefore passes through unchanged, without the step text in front.
  if (!joined) return fail(std::string(step) + joined.error());
  return std::move(*joined);
}

}  // namespace

PreviewOutcome write_emoji_preview(const fs::path& dir, std::string_view key, std::string_view bytes) {
  const auto picture = decode_image_bytes(bytes, kPreviewMaxSide);
  if (!picture) return fail("emoji preview refused: " + picture.error());
  // Must stay ahead of ensure_parent_dir, or bytes that are no picture would still leave a new
  // folder behind.
  if (!*picture) return std::optional<fs::path>();
  fs::path preview = dir / (std::string(key) + ".preview.png");
  QUILLO_TRY_STATUS(ensure_parent_dir(preview));
  if (auto saved = save_png_file(preview, **picture); !saved)
    return fail("write emoji preview cache file failed: " + saved.error());
  return std::optional<fs::path>(std::move(preview));
}

PreviewOutcome ensure_emoji_preview(const fs::path& dir, std::string_view key, const fs::path& asset_path) {
  std::optional<fs::path> existing;
  for_each_dir_entry_with_prefix(dir, key, [&](const DirEntry& entry) {
    // The prefix only narrows the listing, so the full name is checked again. Returning true goes
    // on to the next entry, false ends the walk at the first regular file that fits.
    if (!is_emoji_preview_name(entry.name, key)) return true;
    fs::path path = entry.path();
    if (!is_regular_file_following_links(path)) return true;
    existing = std::move(path);
    return false;
  });
  if (existing) return existing;
  auto bytes = read_file_bytes(asset_path);
  if (!bytes) return fail("read emoji cache file for preview failed: " + bytes.error());
  return write_emoji_preview(dir, key, *bytes);
}

Status remove_cached_emoji_asset(const fs::path& dir, std::string_view key) {
  const EmojiKeyFiles found = find_emoji_key_files(dir, key);
  if (found.listing_error) return {};
  return remove_emoji_key_files(dir, key, found);
}

Status remove_emoji_key_files(const fs::path& dir, std::string_view key, const EmojiKeyFiles& listed) {
  // The first failure ends the removal, and files deleted before it stay deleted. The meta file
  // goes last, so it is still there when an asset or preview could not be removed.
  for (const auto& path : listed.files)
    if (auto removed = delete_file(path); !removed)
      return fail("remove old emoji cache file failed: " + removed.error());
  if (!listed.meta) return {};
  if (auto removed = delete_file(emoji_asset_meta_path(dir, key)); !removed)
    return fail("remove old emoji cache meta failed: " + removed.error());
  return {};
}

PreviewOutcome await_emoji_preview_write(fs::path dir, std::string key, std::string bytes) {
  // The closure owns the moved strings, so the views that write_emoji_preview takes of them stay
  // valid until it returns.
  return awaited("spawn emoji preview generation failed: ",
                 platform::AsyncRuntime::global().run_blocking(
                     [dir = std::move(dir), key = std::move(key), bytes = std::move(bytes)] {
                       return write_emoji_preview(dir, key, bytes);
                     }));
}

PreviewOutcome await_emoji_preview_resolve(fs::path dir, std::string key, fs::path asset_path) {
  return awaited("spawn emoji preview resolve failed: ",
                 platform::AsyncRuntime::global().run_blocking(
                     [dir = std::move(dir), key = std::move(key), asset_path = std::move(asset_path)] {
                       return ensure_emoji_preview(dir, key, asset_path);
                     }));
}

Status await_emoji_cache_cleanup(fs::path dir, std::string key) {
  return awaited("spawn emoji cache cleanup failed: ",
                 platform::AsyncRuntime::global().run_blocking(
                     [dir = std::move(dir), key = std::move(key)] { return remove_cached_emoji_asset(dir, key); }));
}

}  // namespace quillo::emoji_cache
