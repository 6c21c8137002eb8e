#pragma once
// The meta record beside each cached asset: "{asset_key}.meta.json", one compact
// JSON object {"hash","source_url","file_name","preview_file_name"}.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillo::emoji_cache {

struct EmojiAssetMeta {
  std::string hash;
  std::string source_url;
  std::string file_name;
  std::string preview_file_name;
  bool operator==(const EmojiAssetMeta&) const = default;
};

// Strict: all four members once each as strings (others skipped), or an array of
// exactly four strings; nothing but JSON white space around the value. The error
// is a diagnostic that no caller shows.
std::expected<EmojiAssetMeta, std::string> emoji_asset_meta_from_json(std::string_view text);
Result<std::string> emoji_asset_meta_to_json(const EmojiAssetMeta& meta);

std::filesystem::path emoji_asset_meta_path(const std::filesystem::path& dir, std::string_view key);
// Any failure gives no record.
std::optional<EmojiAssetMeta> read_emoji_asset_meta(const std::filesystem::path& dir, std::string_view key);
Status write_emoji_asset_meta(const std::filesystem::path& dir, std::string_view key, const EmojiAssetMeta& meta);
// The asset file first, then its meta record; each renamed into place complete.
Status write_emoji_asset_file(std::filesystem::path asset_path, std::string bytes, std::filesystem::path dir,
                              std::string key, EmojiAssetMeta meta);

}  // namespace quillo::emoji_cache
