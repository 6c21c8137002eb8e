// Finding a cached asset and the resolve command: search order, answer, log lines.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "cache_fixture.h"
#include "emoji_cache/cache_log.h"
#include "emoji_cache/emoji_commands.h"
#include "test_images.h"

namespace quillo::emoji_cache {
namespace {

using testing::durations_hidden;
using testing::LogCapture;
using testing::names_in;
using testing::TempCache;
using testing::write_file;

// Exercises the search for a cached emoji file and the resolve command built on it, in temporary
// folders that the tests fill themselves. The search gives a path or nothing. Resolve adds the
// preview, creating one for a GIF or PNG that has none, answers as JSON, raises a hit or miss
// counter and logs one line with the new total. The counters belong to the whole process, so tests
// read them first and expect differences. A log capture has to exist before the calls whose lines
// it checks.
ResolveCachedEmojiAssetArgs args(std::optional<std::string> pack, std::string asset) {
  return {"u1", std::move(pack), std::move(asset)};
}

TEST(EmojiLookup, SearchOrderAndDepth) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // below the root
    std::optional<std::string> pack;
    // Relative to the root. No value means a search that succeeds and finds nothing, which is
    // different from an error.
    std::optional<std::string> found;
  };
  // The given pack is searched before the others: in the second row Q wins although A, B and C
  // hold the key too. A file counts directly in a pack folder or one folder below it. One in the
  // root itself is too high, and A/b/c/smile.png is too deep even when A is the given pack.
  const Case cases[] = {
      {"in another pack", {"P/smile.png"}, "Q", "P/smile.png"},
      {"the pack first", {"A/smile.png", "B/smile.gif", "C/smile.webp", "Q/smile.jpg"}, "Q", "Q/smile.jpg"},
      {"second level", {"A/sub/smile.png"}, std::nullopt, "A/sub/smile.png"},
      {"in the root itself", {"smile.png"}, std::nullopt, std::nullopt},
      {"third level", {"A/b/c/smile.png"}, "A", std::nullopt},
      {"meta and preview only", {"A/smile.meta.json", "A/smile.preview.png"}, std::nullopt, std::nullopt},
      {"another key's file", {"A/smile.big.png"}, std::nullopt, std::nullopt},
      {"blank pack id", {"__default__/smile.png"}, " ", "__default__/smile.png"},
  };
  for (const auto& c : cases) {
    // All rows ask for the same key, so a cache shared between them would let one row find the
    // files of an earlier one.
    TempCache cache;
    for (const auto& file : c.files) write_file(cache.root() / file);
    const auto found = find_cached_emoji_asset(cache.context, c.pack, "smile");
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(*found, c.found ? std::optional(cache.root() / *c.found) : std::nullopt) << c.name;
  }
}

TEST(EmojiLookup, CreatesTheRootAndOnlyAGivenPacksFolder) {
  TempCache cache;
  // An absent pack id creates the root alone, so this call has to come before the others. An empty
  // id is a given one and makes the default folder.
  ASSERT_EQ(find_cached_emoji_asset(cache.context, std::nullopt, "smile").value(), std::nullopt);
  EXPECT_TRUE(names_in(cache.root()).empty());
  ASSERT_EQ(find_cached_emoji_asset(cache.context, "", "smile").value(), std::nullopt);
  ASSERT_EQ(find_cached_emoji_asset(cache.context, " Smile Pack ", "smile").value(), std::nullopt);
  EXPECT_EQ(names_in(cache.root()), (std::vector<std::string>{"Smile_Pack", "__default__"}));
}

TEST(EmojiResolve, AnswersFileAndPreviewInOrder) {
  TempCache cache;
  write_file(cache.root() / "P" / "smile.png", "not decoded: a preview exists");
  write_file(cache.root() / "P" / "smile.preview.webp");
  write_file(cache.root() / "P" / "doc.svg", "<svg/>");
  // A real image without a preview on disk, so resolving it has to create pic.preview.png. The SVG
  // gets none and answers null for that member.
  write_file(cache.root() / "P" / "pic.gif", quillo::testing::make_gif(2, 2, {{.width = 2, .height = 2}}));
  const std::string dir = cache.root().string() + "/P/";

  // Comparing the dumped text also fixes the member order. A miss is a bare null, while a found
  // file without a preview is still an object.
  EXPECT_EQ(resolve_cached_emoji_asset(cache.context, args("P", "smile")).value().dump(),
            R"({"filePath":")" + dir + R"(smile.png","previewFilePath":")" + dir + R"(smile.preview.webp"})");
  EXPECT_EQ(resolve_cached_emoji_asset(cache.context, args("P", "doc")).value().dump(),
            R"({"filePath":")" + dir + R"(doc.svg","previewFilePath":null})");
  EXPECT_EQ(resolve_cached_emoji_asset(cache.context, args(std::nullopt, "pic")).value().dump(),
            R"({"filePath":")" + dir + R"(pic.gif","previewFilePath":")" + dir + R"(pic.preview.png"})");
  EXPECT_EQ(resolve_cached_emoji_asset(cache.context, args("P", "nothing")).value().dump(), "null");
}

TEST(EmojiResolve, LogsEachFindAndMissWithRunningTotals) {
  TempCache cache;
  write_file(cache.root() / "classic" / "smile.png", "x");
  write_file(cache.root() / "classic" / "smile.preview.png", "x");
  LogCapture log;
  auto& counters = emoji_cache_counters();
  // Earlier tests in the same process may have raised these totals, so the expected lines are
  // built from the values at this point.
  const auto misses = counters.misses.load(), hits = counters.hits.load();

  ASSERT_TRUE(resolve_cached_emoji_asset(cache.context, args(std::nullopt, " nothing ")));
  ASSERT_TRUE(resolve_cached_emoji_asset(cache.context, args(" classic ", "\tsmile ")));
  // A blank asset id is no error: it is counted and logged as a miss with an empty assetId.
  ASSERT_TRUE(resolve_cached_emoji_asset(cache.context, args(std::nullopt, "  ")));
  const std::string path = (cache.root() / "classic" / "smile.png").string();
  const auto records = log.records();
  ASSERT_EQ(records.size(), 3u);
  for (const auto& record : records) {
    EXPECT_EQ(record.level, log::Level::Info);
    EXPECT_EQ(record.target, "app_lib::emoji_cache");
  }
  EXPECT_EQ(
      durations_hidden(records[0].message),
      "[emoji-cache][resolve-miss] assetId=nothing packId= elapsed=#ms totalMisses=" + std::to_string(misses + 1));
  // The asset id is logged trimmed but the pack id as it was given, so the spaces of " classic "
  // stay and two of them stand before "elapsed".
  EXPECT_EQ(durations_hidden(records[1].message),
            "[emoji-cache][resolve-hit] assetId=smile packId= classic  elapsed=#ms totalHits=" +
                std::to_string(hits + 1) + " path=" + path);
  EXPECT_EQ(durations_hidden(records[2].message),
            "[emoji-cache][resolve-miss] assetId= packId= elapsed=#ms totalMisses=" + std::to_string(misses + 2));
}

TEST(EmojiResolve, ConcurrentFindsPrintDistinctTotals) {
  TempCache cache;
  write_file(cache.root() / "p" / "smile.png", "x");
  // With the preview already there, no thread has to create one, and the four calls differ in
  // their totals alone.
  write_file(cache.root() / "p" / "smile.preview.png", "x");
  LogCapture log;
  const auto hits = emoji_cache_counters().hits.load();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] { ASSERT_TRUE(resolve_cached_emoji_asset(cache.context, args("p", "smile"))); });
  for (auto& thread : threads) thread.join();
  std::set<std::string> totals;
  static const std::regex total(R"(totalHits=(\d+))");
  for (const auto& message : log.messages()) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(message, match, total));
    // The set drops duplicates, so two threads printing the same total would leave fewer than four
    // entries. Each line must therefore print the value its own increment produced, not a later
    // read of the counter.
    totals.insert(match[1]);
  }
  EXPECT_EQ(totals, (std::set<std::string>{std::to_string(hits + 1), std::to_string(hits + 2), std::to_string(hits + 3),
                                           std::to_string(hits + 4)}));
}

TEST(EmojiResolve, FailuresLogAndCountNothing) {
  TempCache cache;
  // This has to be a decodable image: the command must get as far as writing the preview for the
  // expected error to appear.
  write_file(cache.root() / "P" / "smile.png", quillo::testing::make_png(2, 2, PNG_COLOR_TYPE_RGB, 8));
  fs::create_directories(cache.root() / "P" / "smile.preview.png" / "folder");  // the preview name is taken
  // A plain file stands where the second context needs its root folder, so that call fails before
  // any search.
  write_file(cache.temp.path() / "blocked" / "emoji");
  const EmojiCacheContext blocked{"id", {.base_dir = cache.temp.path() / "blocked"}};
  LogCapture log;
  const auto hits = emoji_cache_counters().hits.load(), misses = emoji_cache_counters().misses.load();

  EXPECT_EQ(resolve_cached_emoji_asset(cache.context, args("P", "smile")).error(),
            "write emoji preview cache file failed: Is a directory (os error 21)");
  EXPECT_TRUE(resolve_cached_emoji_asset(blocked, args(std::nullopt, "smile"))
                  .error()
                  .starts_with("create emoji cache dir failed: "));
  // The first call did find its asset, yet no hit is logged or counted: that happens only once the
  // preview is settled too.
  EXPECT_TRUE(log.records().empty());
  EXPECT_EQ(emoji_cache_counters().hits.load(), hits);
  EXPECT_EQ(emoji_cache_counters().misses.load(), misses);
}

TEST(EmojiResolve, NonAsciiPathsStayUtf8InTheAnswer) {
  quillo::testing::TempDir temp;
  const fs::path base = temp.path() / "\xE5\xA5\x8E\xE6\xB4\x9B";
  const EmojiCacheContext context{"id", {.base_dir = base}};
  write_file(base / "emoji" / "p" / "smile.png", "x");
  write_file(base / "emoji" / "p" / "smile.preview.png", "x");
  const std::string text = resolve_cached_emoji_asset(context, args("p", "smile")).value().dump();
  EXPECT_NE(text.find("/\xE5\xA5\x8E\xE6\xB4\x9B/emoji/p/smile.png"), std::string::npos) << text;
}

}  // namespace
}  // namespace quillo::emoji_cache
