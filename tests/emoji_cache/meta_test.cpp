// The meta record: its exact file text, its strict reading and the asset write.
#include <gtest/gtest.h>

#include "cache_fixture.h"
#include "emoji_cache/asset_meta.h"

namespace quillo::emoji_cache {
namespace {

using testing::names_in;
using testing::read_file;
using testing::TempCache;
using testing::write_file;

// Checks the JSON record kept beside a cached asset: its exact text, the texts that read back, and
// the order in which asset and record reach the disk. A record is stored under its key with
// ".meta.json" added, and reading gives no value when that file is missing or broken. The asset
// write creates the folder, then writes the asset, then the record, so a failure on the way can
// leave an asset without a record. Accepted texts must produce the one sample record here, so a
// change to it has to be carried into the texts below.
const EmojiAssetMeta kRecord{"h1", "https://cdn.example/e/smile.png", "smile.png", "smile.preview.png"};

TEST(EmojiAssetMeta, WrittenCompactInMemberOrder) {
  struct Case {
    EmojiAssetMeta meta;
    std::string text;
  };
  const Case cases[] = {
      {kRecord,
       R"({"hash":"h1","source_url":"https://cdn.example/e/smile.png","file_name":"smile.png","preview_file_name":"smile.preview.png"})"},
      {{"", "u", "a.img", ""}, R"({"hash":"","source_url":"u","file_name":"a.img","preview_file_name":""})"},
      // Solidus, U+007F and non-ASCII stay raw; controls are escaped, lower-case hex.
      {{"a\tb\"c\\", "http://h/\xE5\xA5\x8E\x7F", "\x01\x1F\b\f\n\r", "x"},
       "{\"hash\":\"a\\tb\\\"c\\\\\",\"source_url\":\"http://h/"
       "\xE5\xA5\x8E\x7F\",\"file_name\":\"\\u0001\\u001f\\b\\f\\n\\r\","
       "\"preview_file_name\":\"x\"}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(emoji_asset_meta_to_json(c.meta).value(), c.text);
    EXPECT_EQ(emoji_asset_meta_from_json(c.text).value(), c.meta);
  }
}

TEST(EmojiAssetMeta, ReadingIsStrict) {
  // The valid members without their braces, so that rows can add text before, inside or after the
  // object.
  const std::string members =
      R"("hash":"h1","source_url":"https://cdn.example/e/smile.png","file_name":"smile.png","preview_file_name":"smile.preview.png")";
  struct Case {
    std::string text;
    bool reads;
  };
  const Case cases[] = {
      {"{" + members + "}", true},
      {" \t\r\n{" + members + "}\n  ", true},
      {"{" + members + R"(,"extra":{"deep":[1,null,{"x":true}]},"n":1.5e3})", true},
      {R"({"preview_file_name":"smile.preview.png","file_name":"smile.png","source_url":"https://cdn.example/e/smile.png","hash":"h1"})",
       true},
      {R"(["h1","https://cdn.example/e/smile.png","smile.png","smile.preview.png"])", true},
      {R"({"hash":"\u0068\u0031","source_url":"https://cdn.example/e/smile.png","file_name":"smile.png","preview_file_name":"smile.preview.png"})",
       true},
      {"", false},
      {"   ", false},
      {"\xEF\xBB\xBF{" + members + "}", false},
      {"{" + members + "}{}", false},
      {"{" + members + "}x", false},
      {"{" + members + ",}", false},
      {"{" + members + R"(,"hash":"h1"})", false},
      {R"({"hash":null,"source_url":"","file_name":"","preview_file_name":""})", false},
      {R"({"hash":"","source_url":"","file_name":1,"preview_file_name":""})", false},
      {R"({"hash":"","source_url":"","file_name":""})", false},
      {R"({"Hash":"","source_url":"","file_name":"","preview_file_name":""})", false},
      {R"(["a","b","c"])", false},
      {R"(["a","b","c","d","e"])", false},
      {R"(["a","b",3,"d"])", false},
      {R"("text")", false},
      {"{\"hash\":\"a\tb\",\"source_url\":\"\",\"file_name\":\"\",\"preview_file_name\":\"\"}", false},  // raw tab
      {R"({"hash":"\ud800","source_url":"","file_name":"","preview_file_name":""})", false},
      {"\f{" + members + "}", false},
  };
  for (const auto& c : cases) {
    const auto meta = emoji_asset_meta_from_json(c.text);
    EXPECT_EQ(meta.has_value(), c.reads) << c.text;
    // A failed expectation above does not end the test, so this guard keeps an unread row from
    // being dereferenced.
    if (meta && c.reads) {
      EXPECT_EQ(*meta, kRecord) << c.text;
    }
  }
  // The second hash has the same value as the first: the repeated name alone is enough to refuse
  // the text.
  EXPECT_EQ(emoji_asset_meta_from_json("{" + members + R"(,"hash":"h1"})").error(), "duplicate field `hash`");
  EXPECT_EQ(emoji_asset_meta_from_json(R"({"hash":"","source_url":"","file_name":""})").error(),
            "missing field `preview_file_name`");
  EXPECT_EQ(emoji_asset_meta_from_json(R"(["a","b","c"])").error(),
            "invalid length 3, expected struct EmojiAssetMeta with 4 elements");
}

TEST(EmojiAssetMeta, ReadFromTheKeysMetaFile) {
  TempCache cache;
  const fs::path dir = cache.root() / "p";
  EXPECT_FALSE(read_emoji_asset_meta(dir, "smile"));  // missing
  // Writing a record does not create its folder, unlike the asset write further down, so the
  // folder has to be made first.
  ASSERT_TRUE(write_emoji_asset_meta(dir.parent_path() / "p", "smile", kRecord)
                  .error()
                  .starts_with("write emoji cache meta failed: "));  // no folder yet
  fs::create_directories(dir);
  ASSERT_TRUE(write_emoji_asset_meta(dir, "smile", kRecord));
  EXPECT_EQ(read_emoji_asset_meta(dir, "smile"), kRecord);

  const std::string valid = read_file(dir / "smile.meta.json");
  // The last entry cuts the closing brace off the valid text and adds one more member holding the
  // byte 0xFF. Invalid UTF-8 spoils the whole record even in a member that would otherwise be
  // skipped.
  const std::string broken[] = {"", "  \n", "\xEF\xBB\xBF" + valid,
                                valid.substr(0, valid.size() - 1) + ",\"other\":\"\xFF\"}"};
  for (const auto& text : broken) {
    write_file(dir / "smile.meta.json", text);
    EXPECT_FALSE(read_emoji_asset_meta(dir, "smile")) << text;
  }
  fs::remove(dir / "smile.meta.json");
  // The file has to be removed first to free its name. A folder under that name reads as no
  // record.
  fs::create_directories(dir / "smile.meta.json");
  EXPECT_FALSE(read_emoji_asset_meta(dir, "smile"));
}

TEST(EmojiAssetMeta, ShorterRecordReplacesALongerFileWhole) {
  TempCache cache;
  const fs::path dir = cache.root();
  fs::create_directories(dir);
  ASSERT_TRUE(write_emoji_asset_meta(dir, "k", kRecord));
  // An empty record is still valid and much shorter than the first one. Overwriting in place
  // without cutting the file would leave the old tail behind the closing brace.
  ASSERT_TRUE(write_emoji_asset_meta(dir, "k", {}));
  EXPECT_EQ(read_file(dir / "k.meta.json"), R"({"hash":"","source_url":"","file_name":"","preview_file_name":""})");
}

TEST(EmojiAssetMeta, AssetFileThenMetaFile) {
  TempCache cache;
  const fs::path dir = cache.root() / "p";
  // The folder does not exist yet, so this call has to create it. Empty content is accepted and
  // gives a file of zero bytes.
  ASSERT_TRUE(write_emoji_asset_file(dir / "k.img", "", dir, "k", {"", "u", "k.img", ""}));
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"k.img", "k.meta.json"}));
  EXPECT_EQ(read_file(dir / "k.img"), "");

  // The meta name taken by a folder: the asset stays complete, with no meta file.
  fs::create_directories(dir / "m.meta.json");
  const auto written = write_emoji_asset_file(dir / "m.png", "bytes", dir, "m", kRecord);
  EXPECT_EQ(written.error(), "write emoji cache meta failed: Is a directory (os error 21)");
  EXPECT_EQ(read_file(dir / "m.png"), "bytes");
  EXPECT_FALSE(read_emoji_asset_meta(dir, "m"));

  fs::create_directories(dir / "taken.png");
  // The asset is written first, so its failure ends the call and no record appears for an asset
  // that was not stored.
  EXPECT_EQ(write_emoji_asset_file(dir / "taken.png", "b", dir, "taken", kRecord).error(),
            "write emoji asset cache file failed: Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(dir / "taken.meta.json"));

  // The byte 0xFF is not valid UTF-8, so the record cannot become JSON. By then the asset is
  // already on disk, which is why s.png is in the last listing.
  EXPECT_TRUE(write_emoji_asset_file(dir / "s.png", "b", dir, "s", {"\xFF", "", "", ""})
                  .error()
                  .starts_with("serialize emoji cache meta failed: "));
  EXPECT_FALSE(fs::exists(dir / "s.meta.json"));

  write_file(cache.root() / "file");
  // The parent of a.png is a plain file, so the call fails at the folder step, before either
  // write.
  EXPECT_TRUE(write_emoji_asset_file(cache.root() / "file" / "a.png", "b", cache.root() / "file", "a", kRecord)
                  .error()
                  .starts_with("create emoji cache parent dir failed: "));
  // The exact listing also shows that no failed write left a temporary file. Here m.meta.json and
  // taken.png are the folders made above.
  EXPECT_EQ(names_in(dir),
            (std::vector<std::string>{"k.img", "k.meta.json", "m.meta.json", "m.png", "s.png", "taken.png"}));
}

}  // namespace
}  // namespace quillo::emoji_cache
