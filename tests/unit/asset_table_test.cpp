/*
 * Checks how built-in assets are looked up by exact key, and how request paths are turned into a
 * body with a content type. get knows only the stored keys, while serve_asset normalises the path
 * and falls back to the index page. Most tests share one fixture through fixture(); those that
 * damage a stream or leave the index out build their own, so the shared data stays intact.
 */
#include <gtest/gtest.h>

#include "context/asset_table.h"
#include "support/asset_fixture.h"

namespace quillo::context {
namespace {

const std::string kIndex = "<!doctype html><title>i</title>";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";

// Built on the first call and kept for the whole run, so tests must not change it.
testing::AssetFixture& fixture() {
  static testing::AssetFixture files{
      {"/index.html", kIndex},
      {"/assets/app-X.js", "export {}"},
      {"/provider_covers/arena.svg", "<svg/>"},
      {"/emoji_default/72-72/001.png", kPng},
      {"/docs.html", "<p>docs</p>"},
      {"/guide/index.html", "<p>guide</p>"},
  };
  return files;
}

TEST(AssetTable, ExactKeysOnly) {
  auto table = fixture().table();
  EXPECT_EQ(table.get("/assets/app-X.js"), "export {}");
  EXPECT_FALSE(table.get("/assets/app-x.js"));
  EXPECT_FALSE(table.get("assets/app-X.js"));
  EXPECT_FALSE(table.get("/assets"));
}

TEST(AssetTable, ServingRules) {
  struct Case {
    const char* path;
    std::string body;
    const char* mime;
  };
  // A path without an asset of its own is tried as a page: /docs finds /docs.html and /guide finds
  // /guide/index.html. If nothing fits, the index answers with success. Queries and fragments are
  // cut off and escapes decoded, so %70 becomes p.
  const Case cases[] = {
      {"/", kIndex, "text/html"},
      {"", kIndex, "text/html"},
      {"/forgot-password", kIndex, "text/html"},
      {"/?notifyPopup=1", kIndex, "text/html"},
      {"/index.html#top", kIndex, "text/html"},
      {"/assets/app-X.js?v=2", "export {}", "text/javascript"},
      {"/assets/app-X.js/", "export {}", "text/javascript"},  // one trailing slash is dropped
      {"/%70rovider_covers/arena.svg", "<svg/>", "image/svg+xml"},
      {"/emoji_default/72-72/001.png", kPng, "image/png"},
      {"/emoji_default/72-72/999.png", kIndex, "text/html"},  // an unknown image is the page, not an image
      {"/docs", "<p>docs</p>", "text/html"},
      {"/guide", "<p>guide</p>", "text/html"},
      {"/guide/", "<p>guide</p>", "text/html"},
      {"/%zz", kIndex, "text/html"},  // a broken escape stays literal and falls back
  };
  auto table = fixture().table();
  for (const auto& c : cases) {
    auto asset = serve_asset(table, c.path, LoopbackSources::Refused);
    ASSERT_TRUE(asset) << c.path;
    EXPECT_EQ(asset->bytes, c.body) << c.path;
    EXPECT_EQ(asset->mime, c.mime) << c.path;
  }
}

TEST(AssetTable, ContentTypeByContentThenExtension) {
  using namespace std::string_literals;
  struct Case {
    const char* key;
    std::string bytes;
    const char* mime;
  };
  // The s suffix keeps the embedded zero bytes, at which a plain literal would end. Recognised
  // content beats the extension, as /a.bin shows. A dot in a folder name, as in /dir.v2/noext,
  // does not count as an extension.
  const Case cases[] = {
      {"/a.bin", kPng, "image/png"},
      {"/fonts/f.woff2", "wOF2\0\0"s, "application/font-woff"},
      {"/audio/s.wav", "RIFF\x10\0\0\0WAVEfmt "s, "audio/x-wav"},
      {"/audio/s.mp3", "ID3\x04\0"s, "audio/mpeg"},
      {"/m.wasm", "\0asm\x01\0\0\0"s, "application/wasm"},
      {"/x.svg", kPng, "image/svg+xml"},  // svg always by extension
      {"/x.css", "body{}", "text/css"},
      {"/x.json", "{}", "application/json"},
      {"/vendor/LICENSE.txt", "MIT", "application/octet-stream"},
      {"/noext", "text", "application/octet-stream"},
      {"/dir.v2/noext", "text", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_mime_type(c.key, c.bytes), c.mime) << c.key;
}

TEST(AssetTable, CorruptStreamFailsWithoutContent) {
  testing::AssetFixture files{{"/index.html", kIndex}};
  // XOR with a non-zero value is certain to change the byte, whatever the stream starts with.
  files.blob()[0] ^= 0x5a;
  files.blob()[1] ^= 0x5a;
  EXPECT_FALSE(files.table().get("/index.html"));
  EXPECT_FALSE(serve_asset(files.table(), "/", LoopbackSources::Refused));
}

TEST(AssetTable, MissingIndexFailsWithoutContent) {
  // Without an index the fallback has no target, so an unknown path fails.
  testing::AssetFixture files{{"/a.js", "x"}};
  EXPECT_FALSE(serve_asset(files.table(), "/nothing", LoopbackSources::Refused));
}

}  // namespace
}  // namespace quillo::context
