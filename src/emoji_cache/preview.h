#pragma once
// An asset's PNG preview "{asset_key}.preview.png", and the removal of a key's
// old files before it is stored anew. Each operation blocks; the await_* forms
// run it on the run time's blocking pool with copies of their arguments.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "emoji_cache/cache_paths.h"

namespace quillo::emoji_cache {

// The preview's path, or nothing when the bytes are no picture the decoder reads
// (then nothing is created or touched). A preview is at most kPreviewMaxSide on its
// longer side; a picture refused for its size is an error, and the asset itself is
// never changed.
using PreviewOutcome = Result<std::optional<std::filesystem::path>>;

PreviewOutcome write_emoji_preview(const std::filesystem::path& dir, std::string_view key, std::string_view bytes);
// An existing preview of the key (any "{key}.preview.*") as it is, else one made
// from the asset file.
PreviewOutcome ensure_emoji_preview(const std::filesystem::path& dir, std::string_view key,
                                    const std::filesystem::path& asset_path);
// Deletes the key's asset and preview files and its meta file; files already
// gone and a folder that cannot be listed are no failure.
Status remove_cached_emoji_asset(const std::filesystem::path& dir, std::string_view key);
// The same for files of the key already listed (find_emoji_key_files); the meta file
// only when the listing saw it or failed.
Status remove_emoji_key_files(const std::filesystem::path& dir, std::string_view key, const EmojiKeyFiles& listed);

PreviewOutcome await_emoji_preview_write(std::filesystem::path dir, std::string key, std::string bytes);
PreviewOutcome await_emoji_preview_resolve(std::filesystem::path dir, std::string key,
                                           std::filesystem::path asset_path);
Status await_emoji_cache_cleanup(std::filesystem::path dir, std::string key);

}  // namespace quillo::emoji_cache
