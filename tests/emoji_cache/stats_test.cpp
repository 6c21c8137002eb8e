// Cache statistics and clearing.
#include <gtest/gtest.h>

#include "cache_fixture.h"
#include "emoji_cache/emoji_commands.h"
#include "emoji_cache/stats.h"

namespace quillo::emoji_cache {
namespace {

using testing::names_in;
using testing::TempCache;
using testing::write_file;

// The expected text fixes the order of the keys as well as their values. The root path goes in
// unescaped, so it must hold no character that JSON escapes.
std::string stats_json(const TempCache& cache, std::uint64_t bytes, std::uint64_t assets, std::uint64_t packs) {
  return R"({"rootDir":")" + cache.root().string() + R"(","totalBytes":)" + std::to_string(bytes) +
         R"(,"assetCount":)" + std::to_string(assets) + R"(,"packCount":)" + std::to_string(packs) + "}";
}

// Bytes and assets leave out previews and meta files, and a folder counts as a pack only when an
// asset lies somewhere beneath it.
TEST(EmojiCacheStats, CountsAssetFilesBytesAndPacks) {
  struct File {
    std::string path;
    std::size_t size;
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    std::vector<std::string> empty_folders;
    std::uint64_t bytes, assets, packs;
  };
  // In the case about names, the first five files count as assets, 1 + 2 + 3 + 4 + 5 = 15 bytes,
  // because their names miss the exact preview or meta form. The four of 100 bytes match it and
  // are left out. "a/b/x.png" gives two packs, a and b, while "a/x.png" with "b/a/y.png" also
  // gives two, because the name a is counted once.
  const Case cases[] = {
      {"empty root", {}, {}, 0, 0, 0},
      {"one asset", {{"p/x.png", 10}, {"p/x.meta.json", 70}, {"p/x.preview.png", 30}}, {}, 10, 1, 1},
      {"pack of meta and preview only", {{"p/x.meta.json", 5}, {"p/x.preview.png", 5}}, {"q"}, 0, 0, 0},
      {"stray file in the root", {{"stray.tmp", 4}}, {}, 4, 1, 0},
      {"names by their form",
       {{"p/x.PREVIEW.png", 1},
        {"p/x.meta.json.bak", 2},
        {"p/preview.png", 3},
        {"p/.preview.png", 4},
        {"p/a.preview.b.png", 5},
        {"p/x.preview.webp", 100},
        {"p/y.meta.json", 100},
        {"p/.meta.json", 100},
        {"p/x.preview.", 100}},
       {},
       15,
       5,
       1},
      {"nested folders", {{"a/b/x.png", 2}}, {}, 2, 1, 2},
      {"names counted once", {{"a/x.png", 2}, {"b/a/y.png", 3}}, {}, 5, 2, 2},
      {"folder holding an empty folder", {}, {"a/b"}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TempCache cache;
    // Just the length of the content matters here, since the statistics add up file sizes.
    for (const auto& file : c.files) write_file(cache.root() / file.path, std::string(file.size, 'x'));
    for (const auto& folder : c.empty_folders) fs::create_directories(cache.root() / folder);
    const auto stats = get_emoji_cache_stats(cache.context, std::nullopt);
    ASSERT_TRUE(stats) << c.name << ": " << stats.error();
    EXPECT_EQ(stats->dump(), stats_json(cache, c.bytes, c.assets, c.packs)) << c.name;
  }
}

// A linked folder counts as a pack of its own, so its files are counted again under that name. A
// link back to a folder already being walked must be left alone, or the walk would not end.
TEST(EmojiCacheStats, LinksAreWalkedAndCyclesEnd) {
  TempCache cache;
  write_file(cache.root() / "real" / "x.png", "12345");
  fs::create_symlink(cache.root() / "real", cache.root() / "linked");
  fs::create_symlink(cache.root() / "real", cache.root() / "real" / "loop");  // a cycle
  fs::create_symlink(cache.root() / "gone.png", cache.root() / "real" / "broken.png");
  const auto totals = walk_emoji_cache_stats(cache.root());
  ASSERT_TRUE(totals) << totals.error();
  // "real/x.png" and "linked/x.png"; each broken link counted with the link's own size.
  const auto link_size = (cache.root() / "gone.png").string().size();
  // "x.png" and "broken.png" are each reached through "real" and through "linked", which makes
  // four. The 5 bytes of "x.png" counted twice give the 10 below.
  EXPECT_EQ(totals->asset_count, 4u);
  EXPECT_EQ(totals->total_bytes, 10 + 2 * link_size);
  EXPECT_EQ(totals->pack_names, (std::set<std::string>{"linked", "real"}));
}

TEST(EmojiCacheStats, MissingFolderIsEmptyAndAnUnlistableOneFails) {
  TempCache cache;
  const auto missing = walk_emoji_cache_stats(cache.root() / "missing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->asset_count, 0u);

  // A plain file occupies the path where the cache folder would be created, so the failure comes
  // before any walking starts.
  write_file(cache.temp.path() / "blocked" / "emoji");
  const EmojiCacheContext blocked{"id", {.base_dir = cache.temp.path() / "blocked"}};
  EXPECT_TRUE(get_emoji_cache_stats(blocked, "u").error().starts_with("create emoji cache dir failed: "));
}

TEST(EmojiCacheClear, EmptiesTheRootAndAnswersZeros) {
  TempCache cache;
  write_file(cache.root() / "p" / "x.png", "12345");
  write_file(cache.root() / "p" / "x.meta.json");
  write_file(cache.root() / "stray");
  const auto cleared = clear_emoji_cache(cache.context, "u1");
  ASSERT_TRUE(cleared) << cleared.error();
  // The answer describes the cache after clearing, not what was removed.
  EXPECT_EQ(cleared->dump(), stats_json(cache, 0, 0, 0));
  EXPECT_TRUE(fs::is_directory(cache.root()));
  EXPECT_TRUE(names_in(cache.root()).empty());
  // A fresh walk must agree with the zeros that clearing reported.
  EXPECT_EQ(get_emoji_cache_stats(cache.context, std::nullopt)->dump(), stats_json(cache, 0, 0, 0));
}

TEST(EmojiCacheClear, MissingRootIsCreatedAgain) {
  TempCache cache;
  EXPECT_EQ(clear_emoji_cache(cache.context, std::nullopt)->dump(), stats_json(cache, 0, 0, 0));
  EXPECT_TRUE(fs::is_directory(cache.root()));
  // Neither folder of this path exists, so the reset must create the parent as well.
  ASSERT_TRUE(reset_emoji_cache_dir(cache.temp.path() / "never" / "emoji"));
  EXPECT_TRUE(fs::is_directory(cache.temp.path() / "never" / "emoji"));
}

TEST(EmojiCacheClear, RemovalFailureIsReported) {
  TempCache cache;
  write_file(cache.temp.path() / "file");
  // The parent is a plain file, which is a different failure from a missing folder: it is reported
  // and not passed over as nothing to clear.
  EXPECT_EQ(reset_emoji_cache_dir(cache.temp.path() / "file" / "emoji").error(),
            "clear emoji cache failed: Not a directory (os error 20)");
}

}  // namespace
}  // namespace quillo::emoji_cache
