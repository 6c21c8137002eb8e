#pragma once
// The emoji cache's folder tree and the names of an asset's three files:
// "{asset_key}.{ext}", "{asset_key}.meta.json" and "{asset_key}.preview.png".
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/address_filter.h"
#include "common/file_system.h"  // os_error_text for the cache's errors
#include "common/result.h"
#include "common/text.h"  // is_valid_utf8, lossy_utf8 for the cache's names

namespace quillo::emoji_cache {

namespace fs = std::filesystem;

struct EmojiCacheOptions {
  // The folder that holds the cache root "emoji"; empty: the app cache folder,
  // or the app data folder when that cannot be resolved.
  fs::path base_dir;
  std::chrono::milliseconds download_timeout{20'000};
  std::size_t max_body_bytes = std::size_t{20} << 20;
  // Sticker addresses come from other people's messages.
  net::PeerFilter peers = net::outside_fetch_filter();
};

// What every cache operation needs to find its folders.
struct EmojiCacheContext {
  std::string app_identifier;
  EmojiCacheOptions options;
};

// Trimmed; ASCII letters, digits, '-', '.', '_' kept, every other character one
// '_'; then '_' and after that '.' stripped from both ends; `fallback` when empty.
std::string sanitize_cache_segment(std::string_view text, std::string_view fallback);

// The cache segment of an asset id (fallback "asset"). A segment ending in
// ".meta" or ".preview" has that last '.' turned into '_', since its files would
// otherwise carry another key's meta or preview name.
std::string emoji_asset_key(std::string_view asset_id);

// Name-only tests of a path's last component. A key's asset file is the key
// followed by '.' and a remainder without '.', or the bare key when the key has
// no '.'; its preview is the key, ".preview." and a remainder without '.'. So no
// key ever claims another key's files.
bool is_emoji_asset_file(const fs::path& path, std::string_view key);
bool is_emoji_preview_file(const fs::path& path, std::string_view key);
// The same tests on a bare file name.
bool is_emoji_asset_name(std::string_view name, std::string_view key);
bool is_emoji_preview_name(std::string_view name, std::string_view key);
// Whether a file name, of any key, is a preview name or a meta name.
bool is_any_emoji_preview_name(std::string_view name);
bool is_any_emoji_meta_name(std::string_view name);

Result<fs::path> emoji_cache_root(const EmojiCacheContext& context);
Result<fs::path> emoji_pack_cache_dir(const EmojiCacheContext& context, const std::optional<std::string>& pack_id);
Status ensure_parent_dir(const fs::path& file);
std::optional<fs::path> find_emoji_asset_in_dir(const fs::path& dir, std::string_view key);
// A key's asset and preview files (regular files only), from one listing of `dir`.
struct EmojiKeyFiles {
  std::optional<fs::path> asset;  // the first asset file found
  std::vector<fs::path> files;    // every asset and preview file of the key
  bool meta = true;               // an entry holds the meta name, or the listing failed
  std::error_code listing_error;  // of opening the listing
};
EmojiKeyFiles find_emoji_key_files(const fs::path& dir, std::string_view key);

// --- small file-system helpers shared by the cache ------------------------------

std::string path_text(const fs::path& path);

struct DirEntry {
  const fs::path& dir;
  std::string_view name;  // raw bytes, not necessarily UTF-8
  fs::path path() const { return dir / fs::path(std::string(name)); }
};

// Calls `visit` for each entry of `dir` but "." and ".." in the order the file
// system gives them, until it returns false. A failure part-way ends the listing
// silently. Returns the error of opening the listing. Paths are built only on
// demand, since most entries are rejected by name.
std::error_code for_each_dir_entry(const fs::path& dir, const std::function<bool(const DirEntry&)>& visit);
// The same for the entries whose names begin with `prefix` (a key's files). A pack
// folder's names are followed in memory (folder_names.h), so this reads only those
// entries, in name order, instead of listing the whole folder.
std::error_code for_each_dir_entry_with_prefix(const fs::path& dir, std::string_view prefix,
                                               const std::function<bool(const DirEntry&)>& visit);
bool is_regular_file_following_links(const fs::path& path);
bool is_dir_following_links(const fs::path& path);

// The whole content of a file; the error is the system's.
Result<std::string> read_file_bytes(const fs::path& path);

// Writes `bytes` under a temporary name beside `target` and renames it into
// place, so `target` only ever holds a complete file. The error is the system's.
Status write_file_replacing(const fs::path& target, std::string_view bytes);

}  // namespace quillo::emoji_cache
