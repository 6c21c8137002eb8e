// cache_emoji_asset against a loopback HTTP server: misses, hits, stale records,
// failures of every step and what each leaves on disk.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "cache_fixture.h"
#include "emoji_cache/asset_meta.h"
#include "emoji_cache/cache_log.h"
#include "emoji_cache/emoji_commands.h"
#include "support/loopback_server.h"
#include "test_images.h"

namespace quillo::emoji_cache {
namespace {

using namespace std::chrono_literals;
using quillo::testing::LoopbackRoute;
using quillo::testing::LoopbackServer;
using testing::durations_hidden;
using testing::LogCapture;
using testing::names_in;
using testing::read_file;
using testing::TempCache;
using testing::write_file;

// The fixture gives each test its own server and its own cache folder, so requests and files start
// from nothing. The counters are reached without a context and carry over between tests.
class EmojiDownload : public ::testing::Test {
 protected:
  // The last three addresses have no file extension, so the name has to come from elsewhere: a
  // plain content type, one with a parameter that does not match as it stands, and none at all.
  void SetUp() override {
    server.route("/e/smile.png", {200, {{"Content-Type", "image/png"}}, png});
    server.route("/e/doc", {200, {{"Content-Type", "image/svg+xml"}}, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"});
    server.route("/e/123",
                 {200, {{"Content-Type", "image/png; charset=utf-8"}}, quillo::testing::make_webp(4, 4, true, true)});
    server.route("/e/plain", {200, {}, png});
  }

  // Builds a request for a path on the test server. Hash and type hint are unset by default, so a
  // test that leaves them out is judged by the stored address and named without a hint.
  CacheEmojiAssetArgs args(std::string path, std::optional<std::string> hash = std::nullopt,
                           std::optional<std::string> pack = "classic", std::string asset = "smile") {
    return {"u1", std::move(pack), std::move(asset), server.url(path), std::move(hash), std::nullopt};
  }

  fs::path pack_dir(const std::string& pack = "classic") const { return cache.root() / pack; }

  // The 3 by 2 size is what the preview test expects to read back from the preview's header.
  const std::string png = quillo::testing::make_png(3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8);
  LoopbackServer server;
  TempCache cache;
};

TEST_F(EmojiDownload, MissWritesImageMetaAndPreviewThenAHitNeedsNoServer) {
  LogCapture log;
  auto& counters = emoji_cache_counters();
  // The counters may already hold counts from earlier tests in this process, so the log lines are
  // compared with these starting values plus one or two, not with fixed totals.
  const auto downloads = counters.downloads.load(), writes = counters.writes.load(), hits = counters.hits.load(),
             misses = counters.misses.load();
  const std::string dir = pack_dir().string();
  const std::string answer =
      R"({"filePath":")" + dir + R"(/smile.png","previewFilePath":")" + dir + R"(/smile.preview.png"})";

  // Hash and address are padded with blanks on purpose. The meta record below must hold "h1" and
  // the bare address, which shows both are trimmed before they are stored, and the next call with
  // a bare "h1" must match.
  auto first = args("/e/smile.png", " h1 ");
  first.remote_url = "  " + first.remote_url + "\n";
  ASSERT_EQ(cache_emoji_asset(cache.context, first).value().dump(), answer);
  EXPECT_EQ(names_in(pack_dir()), (std::vector<std::string>{"smile.meta.json", "smile.png", "smile.preview.png"}));
  EXPECT_EQ(read_file(pack_dir() / "smile.png"), png);
  EXPECT_EQ(read_file(pack_dir() / "smile.meta.json"),
            R"({"hash":"h1","source_url":")" + server.url("/e/smile.png") +
                R"(","file_name":"smile.png","preview_file_name":"smile.preview.png"})");
  const auto preview = quillo::testing::png_header(read_file(pack_dir() / "smile.preview.png"));
  EXPECT_EQ(preview.width, 3u);
  EXPECT_EQ(preview.height, 2u);
  EXPECT_EQ(server.requests("/e/smile.png"), 1);

  // With the server gone a download could only fail, so the two answers below can come from
  // nothing but the files on disk.
  server.stop();
  ASSERT_EQ(cache_emoji_asset(cache.context, args("/e/smile.png", "h1")).value().dump(), answer);
  // The same hash from another address is the same image.
  ASSERT_EQ(cache_emoji_asset(cache.context, args("/elsewhere/smile.png", "h1")).value().dump(), answer);

  const auto messages = log.messages();
  // The first call logs a download and a write, and each of the two hits logs one line.
  ASSERT_EQ(messages.size(), 4u);
  const std::string url = server.url("/e/smile.png");
  EXPECT_EQ(durations_hidden(messages[0]),
            "[emoji-cache][download] assetId=smile packId=classic bytes=" + std::to_string(png.size()) +
                " downloadElapsed=#ms totalDownloads=" + std::to_string(downloads + 1) + " url=" + url);
  EXPECT_EQ(durations_hidden(messages[1]),
            "[emoji-cache][write] assetId=smile packId=classic writeElapsed=#ms totalWrites=" +
                std::to_string(writes + 1) + " totalElapsed=#ms path=" + dir + "/smile.png");
  EXPECT_EQ(durations_hidden(messages[2]),
            "[emoji-cache][cache-hit] assetId=smile packId=classic elapsed=#ms totalHits=" + std::to_string(hits + 1) +
                " path=" + dir + "/smile.png");
  EXPECT_EQ(durations_hidden(messages[3]),
            "[emoji-cache][cache-hit] assetId=smile packId=classic elapsed=#ms totalHits=" + std::to_string(hits + 2) +
                " path=" + dir + "/smile.png");
  EXPECT_EQ(counters.misses.load(), misses);  // a download never counts a miss
}

// A request with a hash is compared by hash alone, and a stored record without one is accepted. A
// request without a hash is compared by address, and a stored address that is blank is accepted.
// Only a mismatch leads to a new download.
TEST_F(EmojiDownload, MetaRecordDecidesBetweenHitAndStale) {
  struct Case {
    const char* name;
    EmojiAssetMeta stored;
    std::optional<std::string> hash;
    bool hit;
  };
  const std::string url = server.url("/e/smile.png");
  // The stored fields are hash, source address, file name and preview file name. For example, a
  // requested hash of " " counts as none, so the equal address makes a hit. A stored address with
  // a trailing blank is compared as it stands and differs, so that image is fetched again.
  const Case cases[] = {
      {"same hash", {"h1", "elsewhere", "", ""}, "h1", true},
      {"no stored hash", {"", "elsewhere", "", ""}, "h1", true},
      {"changed hash", {"h1", url, "", ""}, "h2", false},
      {"blank hash is no hash, same address", {"h1", url, "", ""}, " ", true},
      {"no hash, stored address blank", {"h1", " ", "", ""}, std::nullopt, true},
      {"no hash, other address", {"", "http://other/x.png", "", ""}, std::nullopt, false},
      {"no hash, address differs by blanks", {"", url + " ", "", ""}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // A new cache for each case keeps one case's download from turning the next into a hit. The
    // server is shared, so requests are counted as a difference.
    TempCache local;
    // The old image is a GIF while the server sends a PNG, so the file names alone tell what
    // happened: a hit keeps smile.gif, and a stale record leaves smile.png with no GIF beside it.
    write_file(local.root() / "classic" / "smile.gif", "old image");
    write_file(local.root() / "classic" / "smile.preview.png", "old preview");
    ASSERT_TRUE(write_emoji_asset_meta(local.root() / "classic", "smile", c.stored));
    const int before = server.requests("/e/smile.png");
    const auto answer = cache_emoji_asset(local.context, args("/e/smile.png", c.hash));
    ASSERT_TRUE(answer) << c.name << ": " << answer.error();
    EXPECT_EQ(server.requests("/e/smile.png") - before, c.hit ? 0 : 1) << c.name;
    const auto expected = c.hit ? std::vector<std::string>{"smile.gif", "smile.meta.json", "smile.preview.png"}
                                : std::vector<std::string>{"smile.meta.json", "smile.png", "smile.preview.png"};
    EXPECT_EQ(names_in(local.root() / "classic"), expected) << c.name;
    if (!c.hit) {
      // A fresh download replaces the stored hash with the requested one, or with an empty string
      // when the request had none.
      EXPECT_EQ(read_emoji_asset_meta(local.root() / "classic", "smile")->hash, c.hash.value_or(""));
    }
  }
}

// A meta record that cannot be parsed counts as no record, so there is nothing to compare the
// requested hash with and the image is used as it is. The stopped server proves no download was
// tried.
TEST_F(EmojiDownload, AssetWithoutMetaIsAHitWhateverIsAsked) {
  write_file(pack_dir() / "smile.png", png);
  write_file(pack_dir() / "smile.meta.json", "{broken");
  server.stop();
  const auto answer = cache_emoji_asset(cache.context, args("/e/smile.png", "h9"));
  ASSERT_TRUE(answer) << answer.error();
  // The answer names a preview although the test put only the image in the folder.
  EXPECT_EQ((*answer)["previewFilePath"], (pack_dir() / "smile.preview.png").string());
}

// The SVG body is kept as an asset but gets no preview. The answer then carries null, while the
// meta record holds an empty preview name. A request without a pack lands in the "__default__"
// folder.
TEST_F(EmojiDownload, BodyThatIsNoImageHasNoPreview) {
  ASSERT_EQ(cache_emoji_asset(cache.context, args("/e/doc", std::nullopt, std::nullopt, "doc")).value().dump(),
            R"({"filePath":")" + pack_dir("__default__").string() + R"(/doc.svg","previewFilePath":null})");
  EXPECT_EQ(read_emoji_asset_meta(pack_dir("__default__"), "doc"),
            (EmojiAssetMeta{"", server.url("/e/doc"), "doc.svg", ""}));
  EXPECT_EQ(names_in(pack_dir("__default__")), (std::vector<std::string>{"doc.meta.json", "doc.svg"}));
}

TEST_F(EmojiDownload, ExtensionFromContentTypeHintOrImg) {
  // This address answers with "image/png; charset=utf-8", which yields no extension because of the
  // parameter. The hint is asked next, and "png-or-webp" gives webp.
  auto hinted = args("/e/123");
  hinted.asset_type = "png-or-webp";
  EXPECT_EQ((*cache_emoji_asset(cache.context, hinted))["filePath"], (pack_dir() / "smile.webp").string());
  // Neither address, content type nor hint names a type here, so the file is called .img even
  // though its bytes are a PNG. The bytes do not choose the name.
  auto plain = args("/e/plain", std::nullopt, "classic", "other");
  EXPECT_EQ((*cache_emoji_asset(cache.context, plain))["filePath"], (pack_dir() / "other.img").string());
}

// No image is present, so the call is a miss, yet files of an earlier image may remain. They must
// go, or a stale smile.preview.webp would sit beside the new preview.
TEST_F(EmojiDownload, LeftoverMetaAndPreviewAreClearedBeforeTheWrite) {
  write_file(pack_dir() / "smile.meta.json", "stale");
  write_file(pack_dir() / "smile.preview.webp", "stale");
  // This name also begins with "smile." but belongs to the key "smile.big". Clearing by prefix
  // alone would delete another asset.
  write_file(pack_dir() / "smile.big.png", "another key");
  ASSERT_TRUE(cache_emoji_asset(cache.context, args("/e/smile.png")));
  EXPECT_EQ(names_in(pack_dir()),
            (std::vector<std::string>{"smile.big.png", "smile.meta.json", "smile.png", "smile.preview.png"}));
}

// The half-written temporary file contains the asset's name but must not be taken for the asset.
// If the look-up accepted it, the call would succeed; with the server stopped, the send error
// shows that it went on to download.
TEST_F(EmojiDownload, InterruptedWriteLeftoverIsNoHit) {
  write_file(pack_dir() / ".smile.png.00000000deadbeef0.tmp", "half an ima");
  server.stop();
  EXPECT_TRUE(cache_emoji_asset(cache.context, args("/e/smile.png"))
                  .error()
                  .starts_with("download emoji asset failed: error sending request for url (" +
                               server.url("/e/smile.png") + "): "));
}

TEST_F(EmojiDownload, StatusOutsideTwoHundredsFailsAfterTheStaleFilesWent) {
  server.route("/gone.png", {404, {{"Content-Type", "text/html"}}, "<html>gone</html>"});
  // 599 has no standard reason phrase, so the message carries a placeholder text instead.
  server.route("/odd.png", {599, {}, ""});
  // 304 is in the redirect range but is not followed; it fails like any other status outside the
  // two hundreds.
  server.route("/same.png", {304, {}, ""});
  write_file(pack_dir() / "smile.png", "old");
  ASSERT_TRUE(write_emoji_asset_meta(pack_dir(), "smile", {"h1", "", "", ""}));
  // The stored h1 does not match h2, so the old image and its meta are removed before the request
  // is sent. When the download then fails, the folder is empty and the old image is not brought
  // back.
  EXPECT_EQ(cache_emoji_asset(cache.context, args("/gone.png", "h2")).error(),
            "download emoji asset failed with status 404 Not Found");
  EXPECT_TRUE(names_in(pack_dir()).empty());
  EXPECT_EQ(cache_emoji_asset(cache.context, args("/odd.png")).error(),
            "download emoji asset failed with status 599 <unknown status code>");
  EXPECT_EQ(cache_emoji_asset(cache.context, args("/same.png")).error(),
            "download emoji asset failed with status 304 Not Modified");
}

TEST_F(EmojiDownload, TimeoutsBeforeAndAfterTheHeaders) {
  // The copy has its own timeout but the same cache folder, so the check on pack_dir() at the end
  // still looks at the right place.
  EmojiCacheContext quick = cache.context;
  quick.options.download_timeout = 1s;
  // Both stalls of five seconds outlast the one second allowed. Before the headers the failure is
  // reported as a send error, after them as a body error, so the timeout covers reading the body
  // as well.
  server.route("/slow.png", {.body = png, .stall_before_headers = 5s});
  server.route("/stalled-body.png", {.body = png, .stall_after_headers = 5s});
  EXPECT_TRUE(cache_emoji_asset(quick, args("/slow.png"))
                  .error()
                  .starts_with("download emoji asset failed: error sending request for url (" +
                               server.url("/slow.png") + "): "));
  EXPECT_TRUE(cache_emoji_asset(quick, args("/stalled-body.png"))
                  .error()
                  .starts_with("read emoji asset bytes failed: request or response body error for url (" +
                               server.url("/stalled-body.png") + "): "));
  EXPECT_TRUE(names_in(pack_dir()).empty());
}

TEST_F(EmojiDownload, OnlyHttpAndHttpsAreFetchedRedirectsIncluded) {
  server.route("/to-image", {302, {{"Location", server.url("/e/smile.png")}}, ""});
  server.route("/to-file", {302, {{"Location", "file:///etc/passwd"}}, ""});
  server.route("/to-ftp", {301, {{"Location", "ftp://127.0.0.1/x.png"}}, ""});
  server.route("/loop", {302, {{"Location", "/loop"}}, ""});
  struct Case {
    std::string url;
    std::string error;
  };
  // The answers are compared by their beginning. The first four entries spell out the reason too,
  // while the redirect entries stop before it. The address in a redirect error is the one asked
  // for, not the one redirected to.
  const Case cases[] = {
      {"file:///etc/passwd",
       "download emoji asset failed: builder error for url (file:///etc/passwd): URL scheme is not allowed"},
      {"FILE:///etc/passwd",
       "download emoji asset failed: builder error for url (FILE:///etc/passwd): URL scheme is not allowed"},
      {"ftp://127.0.0.1/x.png",
       "download emoji asset failed: builder error for url (ftp://127.0.0.1/x.png): URL scheme is not allowed"},
      {"127.0.0.1/x.png",
       "download emoji asset failed: builder error for url (127.0.0.1/x.png): relative URL without a base"},
      {server.url("/to-file"),
       "download emoji asset failed: error following redirect for url (" + server.url("/to-file") + "): "},
      {server.url("/to-ftp"),
       "download emoji asset failed: error following redirect for url (" + server.url("/to-ftp") + "): "},
      {server.url("/loop"),
       "download emoji asset failed: error following redirect for url (" + server.url("/loop") + "): "},
  };
  for (const auto& c : cases) {
    CacheEmojiAssetArgs request{"u1", "classic", "smile", c.url, std::nullopt, std::nullopt};
    const auto answer = cache_emoji_asset(cache.context, request);
    ASSERT_FALSE(answer) << c.url;
    EXPECT_TRUE(answer.error().starts_with(c.error)) << answer.error();
  }
  EXPECT_EQ(server.requests("/loop"), 11);  // the first request and ten redirects
  EXPECT_TRUE(names_in(pack_dir()).empty());

  const auto followed = cache_emoji_asset(cache.context, args("/to-image"));
  ASSERT_TRUE(followed) << followed.error();
  EXPECT_EQ(read_file(pack_dir() / "smile.png"), png);  // named by the final response's content type
}

TEST_F(EmojiDownload, BodiesAreBoundedWithOrWithoutALength) {
  EmojiCacheContext small = cache.context;
  // The limit is inclusive: the padded image of exactly 1000 bytes is accepted below. Of the
  // larger bodies, one announces its 2000 bytes and the other sends 200000 without a length, so
  // the limit must also hold while reading.
  small.options.max_body_bytes = 1000;
  server.route("/big.png", {.body = std::string(2000, 'x')});
  server.route("/big-unsized.png", {.body = std::string(200000, 'x'), .send_length = false});
  // The padding length is an unsigned subtraction, so the test image has to stay under 1000 bytes.
  // The extra bytes after the image do not stop it from being kept.
  server.route("/fits.png", {.body = png + std::string(1000 - png.size(), 'x'), .send_length = false});
  for (const char* path : {"/big.png", "/big-unsized.png"})
    EXPECT_EQ(cache_emoji_asset(small, args(path)).error(),
              "read emoji asset bytes failed: request or response body error for url (" + server.url(path) +
                  "): response body is larger than 1000 bytes");
  EXPECT_TRUE(cache_emoji_asset(small, args("/fits.png")));
}

TEST_F(EmojiDownload, BlankAddressIsRefusedBeforeAnything) {
  LogCapture log;
  // The last three bytes are the UTF-8 form of the ideographic space U+3000, so blank means more
  // than ASCII blanks here.
  CacheEmojiAssetArgs request{"u1", "classic", "smile", " \t\xE3\x80\x80", std::nullopt, std::nullopt};
  EXPECT_EQ(cache_emoji_asset(cache.context, request).error(), "remote_url is required");
  // The refusal comes before the cache folder is created, not just before the request.
  EXPECT_FALSE(fs::exists(cache.root()));
  EXPECT_TRUE(log.records().empty());
}

TEST_F(EmojiDownload, FailedWritesKeepTheDownloadLineOnly) {
  LogCapture log;
  const auto writes = emoji_cache_counters().writes.load();
  // A folder under the asset's name is not a cached asset, so the call still downloads and fails
  // only when it writes.
  fs::create_directories(pack_dir() / "smile.png");  // the asset name is taken by a folder
  EXPECT_EQ(cache_emoji_asset(cache.context, args("/e/smile.png")).error(),
            "write emoji asset cache file failed: Is a directory (os error 21)");
  // The preview is there although the image could not be written, so the preview is written first.
  // No meta record is left that would describe a missing image.
  EXPECT_EQ(names_in(pack_dir()), (std::vector<std::string>{"smile.png", "smile.preview.png"}));

  // Here the first write already fails, and neither an image nor a meta record follows it.
  fs::create_directories(pack_dir("p2") / "smile.preview.png");  // the preview name is taken
  EXPECT_EQ(cache_emoji_asset(cache.context, args("/e/smile.png", std::nullopt, "p2")).error(),
            "write emoji preview cache file failed: Is a directory (os error 21)");
  EXPECT_EQ(names_in(pack_dir("p2")), std::vector<std::string>{"smile.preview.png"});

  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].starts_with("[emoji-cache][download] "));
  EXPECT_TRUE(messages[1].starts_with("[emoji-cache][download] "));
  EXPECT_EQ(emoji_cache_counters().writes.load(), writes);
}

TEST_F(EmojiDownload, ConcurrentCallsForOneKeyLeaveWholeFiles) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      // The hashes alternate between h0 and h1, so a thread can find another's record stale and
      // replace files that others are using. Each call must still succeed.
      const auto answer = cache_emoji_asset(cache.context, args("/e/smile.png", "h" + std::to_string(i % 2)));
      EXPECT_TRUE(answer) << answer.error();
    });
  for (auto& thread : threads) thread.join();
  // The exact list also rules out temporary files left behind by any of the six calls.
  EXPECT_EQ(names_in(pack_dir()), (std::vector<std::string>{"smile.meta.json", "smile.png", "smile.preview.png"}));
  EXPECT_EQ(read_file(pack_dir() / "smile.png"), png);
  // Which hash ends up stored depends on timing, so the test only asks that the record can be
  // read.
  EXPECT_TRUE(read_emoji_asset_meta(pack_dir(), "smile"));
}

TEST_F(EmojiDownload, StatsCountWhatWasCachedAndClearEmptiesIt) {
  ASSERT_TRUE(cache_emoji_asset(cache.context, args("/e/smile.png")));
  ASSERT_TRUE(cache_emoji_asset(cache.context, args("/e/doc", std::nullopt, "other", "doc")));
  const std::uint64_t doc_size = read_file(cache.root() / "other" / "doc.svg").size();
  const auto stats = get_emoji_cache_stats(cache.context, "u1");
  ASSERT_TRUE(stats) << stats.error();
  // The total is the size of the PNG plus the SVG. The meta records and the preview also lie in
  // the folders, but they add neither bytes nor assets.
  EXPECT_EQ(stats->dump(), R"({"rootDir":")" + cache.root().string() + R"(","totalBytes":)" +
                               std::to_string(png.size() + doc_size) + R"(,"assetCount":2,"packCount":2})");
  ASSERT_TRUE(clear_emoji_cache(cache.context, std::nullopt));
  EXPECT_TRUE(names_in(cache.root()).empty());
  // An asset that is not cached is a successful answer holding JSON null, not an error.
  EXPECT_EQ(resolve_cached_emoji_asset(cache.context, {"u1", "classic", "smile"}).value().dump(), "null");
}

// What an address answers is kept only when it is a picture: the page reads cached
// files back, so nothing else may land in the cache.
TEST_F(EmojiDownload, OnlyPicturesAreKept) {
  // The SVG rows show what counts: a byte order mark, XML declaration, comment and doctype may
  // come first, but the root element must be named exactly svg. "<svgx/>" fails, as does an svg
  // inside html or inside a comment that never closes.
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  struct Case {
    std::string body;
    bool kept;
  } cases[] = {
      {png, true},
      {quillo::testing::make_jpeg(2, 2, false), true},
      {quillo::testing::make_webp(2, 2, true, false), true},
      {"GIF89a" + std::string(20, '\0'), true},  // kept even when it does not decode: no preview then
      {svg, true},
      {"\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- art -->\n<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'x.dtd'>\n" +
           svg,
       true},
      {"<svg>", true},
      {"<html><body>private</body></html>", false},
      {R"({"token":"secret"})", false},
      {"plain text", false},
      {"", false},
      {"<svgx/>", false},
      {"<!-- never closed <svg/>", false},
      {"<html><svg/></html>", false},
      {"RIFF\x10\0\0\0WAVEfmt ", false},
      {"\x89PNX", false},
  };
  int next = 0;
  for (const auto& c : cases) {
    // Each body gets its own asset name, since a shared one would make later rows hits on the
    // first kept image.
    const std::string asset = "a" + std::to_string(next++);
    // The content type claims PNG for every row, so only the body can decide.
    server.route("/" + asset, {200, {{"Content-Type", "image/png"}}, c.body});
    const auto answer = cache_emoji_asset(cache.context, args("/" + asset, std::nullopt, "sniffed", asset));
    EXPECT_EQ(answer.has_value(), c.kept) << ::testing::PrintToString(c.body);
    if (!c.kept) {
      EXPECT_EQ(answer.error(), "download emoji asset failed: the response is not a PNG, JPEG, GIF, WebP or SVG image");
    }
  }
  // Only the kept ones are in the pack folder, each with its meta.
  std::size_t kept = 0;
  for (const auto& c : cases) kept += c.kept;
  std::size_t metas = 0;
  for (const std::string& name : names_in(pack_dir("sniffed"))) metas += name.ends_with(".meta.json");
  EXPECT_EQ(metas, kept);
}

// With loopback refused, as in release builds: not a byte reaches the server,
// however the address names it, and nothing is stored.
TEST_F(EmojiDownload, RefusedAddressesAreNeverContacted) {
  EmojiCacheContext release = cache.context;
  release.options.peers = net::PeerFilter::Public;
  // Keeps the part from the port on, such as ":8080/e/smile.png", so each spelling of the host
  // below points at the running server and a request that slipped through would be seen.
  const std::string port_and_path = server.url("/e/smile.png").substr(std::string("http://127.0.0.1").size());
  for (const std::string host : {"127.0.0.1", "localhost", "[::1]", "[::ffff:127.0.0.1]", "0.0.0.0"}) {
    CacheEmojiAssetArgs request{"u1", "classic", "smile", "http://" + host + port_and_path, std::nullopt, std::nullopt};
    const auto answer = cache_emoji_asset(release, request);
    ASSERT_FALSE(answer) << host;
    EXPECT_TRUE(answer.error().starts_with("download emoji asset failed: address not allowed for url (" +
                                           request.remote_url + "): "))
        << answer.error();
  }
  // The list covers requests for any path, so it must be empty, not just lack the image's address.
  EXPECT_TRUE(server.targets().empty());
  EXPECT_FALSE(fs::exists(pack_dir()) && !names_in(pack_dir()).empty());

  // Through a redirect too, with loopback itself allowed as in tests.
  const std::string port = server.url("").substr(std::string("http://127.0.0.1:").size());
  server.route("/hop", {302, {{"Location", "http://0.0.0.0:" + port + "/e/smile.png"}}, ""});
  EXPECT_EQ(cache_emoji_asset(cache.context, args("/hop")).error(),
            "download emoji asset failed: address not allowed for url (" + server.url("/hop") +
                "): 0.0.0.0 is not a public address (unspecified)");
  EXPECT_EQ(server.requests("/e/smile.png"), 0);
}

}  // namespace
}  // namespace quillo::emoji_cache
