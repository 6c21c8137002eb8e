/*
 * Converts the meta record between its struct and JSON, and stores it beside the asset it
 * describes. Reading goes from file bytes through a UTF-8 check to a strict event-driven reader,
 * which stops at the first fault and keeps its text. Writing serializes first and then replaces
 * the file whole. When an asset is stored, its own file precedes the record.
 */
#include "emoji_cache/asset_meta.h"

#include <array>
#include <nlohmann/json.hpp>

#include "emoji_cache/cache_paths.h"

namespace quillo::emoji_cache {
namespace {

// The order is shared: an index here is also the slot in `values` and `seen_`, the position in the
// array form, and the member order used to build the struct.
constexpr std::array<std::string_view, 4> kFields = {"hash", "source_url", "file_name", "preview_file_name"};

// Reads the record straight from parser events, so a repeated member is seen
// (a DOM keeps only the last of them).
class MetaReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::array<std::string, 4> values;
  std::string error;

  bool null() override { return scalar(nullptr, "null"); }
  bool boolean(bool) override { return scalar(nullptr, "boolean"); }
  bool number_integer(number_integer_t) override { return scalar(nullptr, "integer"); }
  bool number_unsigned(number_unsigned_t) override { return scalar(nullptr, "integer"); }
  bool number_float(number_float_t, const string_t&) override { return scalar(nullptr, "floating point"); }
  bool string(string_t& value) override { return scalar(&value, "string"); }
  bool binary(binary_t&) override { return scalar(nullptr, "bytes"); }

  bool start_object(std::size_t) override { return open(Root::Object, "map"); }
  bool start_array(std::size_t) override { return open(Root::Array, "sequence"); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  // Looks at members of the root object alone; in {"x":{"hash":1}} the inner "hash" is passed
  // over. An unknown name leaves field_ at -1, which makes its value ignored.
  bool key(string_t& name) override {
    if (depth_ != 1) return true;
    field_ = -1;
    for (std::size_t i = 0; i < kFields.size(); ++i)
      if (name == kFields[i]) field_ = static_cast<int>(i);
    if (field_ >= 0 && seen_[field_]) return refuse("duplicate field `" + name + "`");
    return true;
  }

  // The parser calls this for malformed text. A message already set by refuse() is kept.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    if (error.empty()) error = ex.what();
    return false;
  }

 private:
  enum class Root { None, Object, Array };

  // Returning false from an event makes the parser stop, so the first refusal is the one reported.
  bool refuse(std::string text) {
    error = std::move(text);
    return false;
  }

  // A null `text` stands for a value that is not a string; `type` is used just for the message.
  // Values nested deeper than the root's own members are accepted unread.
  bool scalar(string_t* text, const char* type) {
    if (depth_ == 0) return refuse(std::string("invalid type: ") + type + ", expected struct EmojiAssetMeta");
    if (depth_ == 1) return member_value(text, type);
    return true;
  }

  // Finds the slot for a value directly inside the root: by the preceding key in an object, by
  // position in an array. Containers arrive here too, with a null text, through open().
  bool member_value(string_t* text, const char* type) {
    int slot = -1;
    if (root_ == Root::Object) {
      slot = field_;
      field_ = -1;
    } else {
      slot = static_cast<int>(elements_++);
      // A fifth element is refused as soon as it starts, before it could index past the four
      // slots; hence the fixed 5 in the message.
      if (slot >= static_cast<int>(kFields.size()))
        return refuse("invalid length 5, expected struct EmojiAssetMeta with 4 elements");
    }
    if (slot < 0) return true;  // a member the record does not name
    if (!text) return refuse(std::string("invalid type: ") + type + ", expected a string");
    values[slot] = std::move(*text);
    seen_[slot] = true;
    return true;
  }

  bool open(Root kind, const char* type) {
    if (depth_ == 0) {
      root_ = kind;
    } else if (depth_ == 1 && !member_value(nullptr, type)) {
      return false;
    }
    ++depth_;
    return true;
  }

  // Checks completeness when the root closes. An array of three strings fails on its length before
  // the loop could call its last field missing.
  bool close() {
    if (--depth_ != 0) return true;
    if (root_ == Root::Array && elements_ != kFields.size())
      return refuse("invalid length " + std::to_string(elements_) + ", expected struct EmojiAssetMeta with 4 elements");
    for (std::size_t i = 0; i < kFields.size(); ++i)
      if (!seen_[i]) return refuse("missing field `" + std::string(kFields[i]) + "`");
    return true;
  }

  // Number of open containers: 0 outside the root, 1 directly inside it.
  int depth_ = 0;
  Root root_ = Root::None;
  int field_ = -1;
  std::size_t elements_ = 0;
  std::array<bool, 4> seen_{};
};

}  // namespace

std::expected<EmojiAssetMeta, std::string> emoji_asset_meta_from_json(std::string_view text) {
  // The JSON reader would skip a byte-order mark; a meta file never has one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected("expected value at line 1 column 1");
  MetaReader reader;
  // False means either that the text was malformed or that the reader refused it; both paths have
  // set reader.error.
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &reader)) return std::unexpected(reader.error);
  return EmojiAssetMeta{std::move(reader.values[0]), std::move(reader.values[1]), std::move(reader.values[2]),
                        std::move(reader.values[3])};
}

Result<std::string> emoji_asset_meta_to_json(const EmojiAssetMeta& meta) {
  try {
    // ordered_json keeps insertion order, where plain json would sort the members by name.
    nlohmann::ordered_json record;
    record["hash"] = meta.hash;
    record["source_url"] = meta.source_url;
    record["file_name"] = meta.file_name;
    record["preview_file_name"] = meta.preview_file_name;
    return record.dump();
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  }
}

std::filesystem::path emoji_asset_meta_path(const std::filesystem::path& dir, std::string_view key) {
  return dir / (std::string(key) + ".meta.json");
}

// The cause is dropped, so a caller cannot tell a missing record from a damaged one.
std::optional<EmojiAssetMeta> read_emoji_asset_meta(const std::filesystem::path& dir, std::string_view key) {
  auto bytes = read_file_bytes(emoji_asset_meta_path(dir, key));
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  auto meta = emoji_asset_meta_from_json(*bytes);
  if (!meta) return std::nullopt;
  return std::move(*meta);
}

Status write_emoji_asset_meta(const std::filesystem::path& dir, std::string_view key, const EmojiAssetMeta& meta) {
  auto text = emoji_asset_meta_to_json(meta);
  if (!text) return fail("serialize emoji cache meta failed: " + text.error());
  if (auto written = write_file_replacing(emoji_asset_meta_path(dir, key), *text); !written)
    return fail("write emoji cache meta failed: " + written.error());
  return {};
}

Status write_emoji_asset_file(std::filesystem::path asset_path, std::string bytes, std::filesystem::path dir,
                              std::string key, EmojiAssetMeta meta) {
  QUILLO_TRY_STATUS(ensure_parent_dir(asset_path));
  if (auto written = write_file_replacing(asset_path, bytes); !written)
    return fail("write emoji asset cache file failed: " + written.error());
  // Reached only with the asset in place. If this fails, the new asset stays, without a matching
  // new record.
  return write_emoji_asset_meta(dir, key, meta);
}

}  // namespace quillo::emoji_cache
