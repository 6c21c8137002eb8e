/*
 * Offers the emoji cache to the page as four named commands. A call passes through three layers: a
 * `_body` function decodes the request, an overload on the app builds the context, and an overload
 * on that context does the work and turns the outcome into JSON. A failure in one layer returns at
 * once as the command's error. The table at the end ties each name to its decoder and its run
 * mode.
 */
#include "emoji_cache/emoji_commands.h"

#include "emoji_cache/stats.h"
#include "platform/core/async_runtime.h"
#include "platform/core/command_args.h"

namespace quillo::emoji_cache {

// The options keep their defaults, so the empty `base_dir` selects the app's own folder and the
// outside-fetch filter applies to downloads.
EmojiCacheContext emoji_cache_context(const platform::App& app) { return {app.info().identifier, {}}; }

Result<nlohmann::ordered_json> cache_emoji_asset(const EmojiCacheContext& context, const CacheEmojiAssetArgs& args) {
  return cached_emoji_asset_to_json(QUILLO_TRY(download_and_cache_emoji_asset(context, args)));
}

// An asset that is not cached is a successful answer holding JSON null; an error means that the
// lookup itself failed.
Result<nlohmann::ordered_json> resolve_cached_emoji_asset(const EmojiCacheContext& context,
                                                          const ResolveCachedEmojiAssetArgs& args) {
  const auto found = QUILLO_TRY(resolve_cached_emoji_asset_body(context, args));
  return found ? cached_emoji_asset_to_json(*found) : nlohmann::ordered_json(nullptr);
}

// The user id is accepted but ignored: the figures cover the whole cache, whoever asks.
Result<nlohmann::ordered_json> get_emoji_cache_stats(const EmojiCacheContext& context,
                                                     const std::optional<std::string>&) {
  return emoji_cache_stats_to_json(QUILLO_TRY(collect_emoji_cache_stats(context)));
}

// Clears the cache for all users, since the id is ignored here too. The task gets its own copy of
// `root`, as the answer below still needs the path.
Result<nlohmann::ordered_json> clear_emoji_cache(const EmojiCacheContext& context, const std::optional<std::string>&) {
  const fs::path root = QUILLO_TRY(emoji_cache_root(context));
  auto reset = platform::AsyncRuntime::global().run_blocking([root] { return reset_emoji_cache_dir(root); });
  // The outer result tells whether the task ran, the inner one whether the folder was reset; both
  // must hold before zeros are reported.
  if (!reset) return fail("spawn emoji cache reset failed: " + reset.error());
  QUILLO_TRY_STATUS(*reset);
  // The zeros are not counted again but follow from the reset having succeeded.
  return emoji_cache_stats_to_json({path_text(root), 0, 0, 0});
}

// The context argument selects the other overload of the same name, so this is no recursion; the
// three functions after it work alike.
Result<nlohmann::ordered_json> cache_emoji_asset(platform::App& app, const CacheEmojiAssetArgs& args) {
  return cache_emoji_asset(emoji_cache_context(app), args);
}

Result<nlohmann::ordered_json> resolve_cached_emoji_asset(platform::App& app, const ResolveCachedEmojiAssetArgs& args) {
  return resolve_cached_emoji_asset(emoji_cache_context(app), args);
}

Result<nlohmann::ordered_json> get_emoji_cache_stats(platform::App& app, const std::optional<std::string>& user_id) {
  return get_emoji_cache_stats(emoji_cache_context(app), user_id);
}

Result<nlohmann::ordered_json> clear_emoji_cache(platform::App& app, const std::optional<std::string>& user_id) {
  return clear_emoji_cache(emoji_cache_context(app), user_id);
}

namespace {

using platform::App;
using platform::CommandArgs;
using platform::InvokeRequest;
using Json = nlohmann::ordered_json;

// Decoding stops at the first argument that fails, so the order of these lines decides which error
// the page sees.
Result<Json> cache_emoji_asset_body(App& app, const InvokeRequest& request) {
  const CommandArgs args(request);
  CacheEmojiAssetArgs decoded;
  decoded.user_id = QUILLO_TRY(args.text("userId"));
  decoded.pack_id = QUILLO_TRY(args.optional_text("packId"));
  decoded.asset_id = QUILLO_TRY(args.text("assetId"));
  decoded.remote_url = QUILLO_TRY(args.text("remoteUrl"));
  decoded.hash = QUILLO_TRY(args.optional_text("hash"));
  decoded.asset_type = QUILLO_TRY(args.optional_text("assetType"));
  return cache_emoji_asset(app, decoded);
}

// Takes no address, hash or type, so a lookup has nothing to download from or to compare with the
// stored meta.
Result<Json> resolve_cached_emoji_asset_body(App& app, const InvokeRequest& request) {
  const CommandArgs args(request);
  ResolveCachedEmojiAssetArgs decoded;
  decoded.user_id = QUILLO_TRY(args.text("userId"));
  decoded.pack_id = QUILLO_TRY(args.optional_text("packId"));
  decoded.asset_id = QUILLO_TRY(args.text("assetId"));
  return resolve_cached_emoji_asset(app, decoded);
}

Result<Json> get_emoji_cache_stats_body(App& app, const InvokeRequest& request) {
  return get_emoji_cache_stats(app, QUILLO_TRY(CommandArgs(request).optional_text("userId")));
}

Result<Json> clear_emoji_cache_body(App& app, const InvokeRequest& request) {
  return clear_emoji_cache(app, QUILLO_TRY(CommandArgs(request).optional_text("userId")));
}

using enum platform::CommandMode;
// Only cache_emoji_asset, which may wait for a download, has the Network mode.
constexpr platform::CommandSpec kCommands[] = {
    {"cache_emoji_asset", Network, cache_emoji_asset_body},
    {"resolve_cached_emoji_asset", Task, resolve_cached_emoji_asset_body},
    {"get_emoji_cache_stats", Task, get_emoji_cache_stats_body},
    {"clear_emoji_cache", Task, clear_emoji_cache_body},
};

}  // namespace

// `kCommands` has static storage, so a table that refers to it stays valid for the whole run.
platform::CommandTable emoji_cache_command_table() { return kCommands; }

}  // namespace quillo::emoji_cache
