// Cache folders, cache segments, asset keys and the name tests of one key's files.
#include <gtest/gtest.h>

#include <unistd.h>
#include "support/test_app.h"

#include <cstdlib>

#include "cache_fixture.h"
#include "emoji_cache/cache_paths.h"

namespace quillo::emoji_cache {
namespace {

using quillo::testing::ScopedEnv;

using testing::names_in;
using testing::TempCache;
using testing::write_file;

// Checks how pack and asset ids become folder and file names, where the cache root lies, and which
// files belong to a key. An id is cleaned into a single path segment: a pack gets a folder of that
// name below the root, an asset gets a key that its file names start with. The name tests keep the
// files of keys such as smile and smile.big apart within one folder. The root comes from a given
// base folder or else from the XDG variables, which tests set through scoped values. Whole-file
// writes and the text form of paths come last.
TEST(EmojiCacheSegment, SanitisesAsTheFolderRulesSay) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // The rows fit one order: trim white space, turn each unfit character into one underscore, trim
  // underscores at the ends, then trim dots, with the fallback for an empty rest. So "___" becomes
  // empty and falls back, while in "._." the dots shield the underscore until the last step and
  // "_" remains. Replacement counts characters, not bytes: six bytes of CJK text give two
  // underscores.
  const Case cases[] = {
      {"", "__default__"},
      {" \t\n", "__default__"},
      {" Smile Pack ", "Smile_Pack"},
      {"a/b\\c:d", "a_b_c_d"},
      {"Cats.Extra", "Cats.Extra"},
      {"a\xE4\xB8\xAD\xE6\x96\x87"
       "b",
       "a__b"},  // two CJK characters, six bytes
      {"a\xF0\x9F\x98\x80"
       "b",
       "a_b"},  // one emoji
      {".", "__default__"},
      {"..", "__default__"},
      {"___", "__default__"},
      {"._.", "_"},
      {"._a_.", "_a_"},
      {"__default__", "default"},
      {"a\tb", "a_b"},
      {"\xC2\xA0"
       "ab\xC2\xA0",
       "ab"},  // no-break space trimmed at the ends
      {"a\xC2\xA0"
       "b",
       "a_b"},  // and mapped inside
      {"a\xFF"
       "b",
       "a_b"},  // a stray byte is one character
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_cache_segment(c.text, "__default__"), c.expected) << c.text;
}

TEST(EmojiCacheSegment, AssetKeysNeverTakeAnotherKeysMetaOrPreviewName) {
  struct Case {
    std::string asset_id;
    std::string key;
  };
  // The dot becomes an underscore only when ".meta" or ".preview" ends the id. In
  // "smile.preview.big" it stands in the middle and stays, and "meta" has no dot to replace. An id
  // with nothing usable left becomes "asset".
  const Case cases[] = {
      {"\xE4\xB8\xAD\xE6\x96\x87", "asset"},
      {"  ", "asset"},
      {" smile ", "smile"},
      {"a.b", "a.b"},
      // "smile.meta.json" and "smile.preview.png" belong to the key "smile".
      {"smile.meta", "smile_meta"},
      {"smile.preview", "smile_preview"},
      {"smile.preview.big", "smile.preview.big"},
      {"meta", "meta"},
  };
  for (const auto& c : cases) EXPECT_EQ(emoji_asset_key(c.asset_id), c.key) << c.asset_id;
}

TEST(EmojiCacheSegment, HostileIdsStayOneEntryInsideTheRoot) {
  TempCache cache;
  // The last id carries its length of 3 because a plain literal would end at the zero byte and
  // test just "a".
  const std::string ids[] = {"..",        "../..",       "../../etc/passwd",    "/etc/passwd",
                             "..\\..\\x", "C:\\Windows", "a/../../b",           "%2e%2e",
                             ".hidden",   "~",           std::string("a\0b", 3)};
  for (const auto& id : ids) {
    const auto pack = emoji_pack_cache_dir(cache.context, id);
    ASSERT_TRUE(pack) << pack.error();
    // A parent equal to the root means that the id became exactly one folder name, with no
    // separator and no step upwards left in it.
    EXPECT_EQ(pack->parent_path(), cache.root()) << id;
    const std::string key = emoji_asset_key(id);
    EXPECT_EQ(fs::path(key).filename().string(), key) << id;
    // Reading the first character needs a key that is not empty, which the fallback "asset"
    // provides even for an id such as "..".
    EXPECT_NE(key.front(), '.') << id;
    EXPECT_EQ((*pack / (key + ".png")).parent_path(), *pack) << id;
  }
  // Looks one level above the root, where a folder made by an id that climbed out would show up.
  EXPECT_EQ(names_in(cache.temp.path()), std::vector<std::string>{"emoji"});
}

TEST(EmojiCacheNames, AssetFileTest) {
  struct Case {
    const char* name;
    const char* key;
    bool expected;
  };
  // An asset is named by the key alone, or by the key, a dot and one non-empty extension without a
  // further dot. That is why "smile.big.webp" and "smile." are not files of "smile". Case counts,
  // and an extension that is not valid UTF-8 does not match.
  const Case cases[] = {
      {"smile.png", "smile", true},
      {"smile", "smile", true},
      {"smile.img", "smile", true},
      {"smile.meta.json", "smile", false},
      {"other.meta.json", "smile", false},
      {"smile.preview.png", "smile", false},
      {"smile.preview.webp", "smile", false},
      {"smiley.png", "smile", false},
      {"Smile.png", "smile", false},
      {"smile_png", "smile", false},
      {"smile.", "smile", false},
      // Another key's files: "smile.big" owns these, and "a.b" owns "a.b.png".
      {"smile.big.webp", "smile", false},
      {"smile.big.preview.png", "smile", false},
      {"smile.META.JSON", "smile", false},
      {"a.b.png", "a", false},
      {"a.b.png", "a.b", true},
      // A dotted key has no bare file: "a.png" and "a.b" are the key "a"'s assets.
      {"a.png", "a.png", false},
      {"a.b", "a.b", false},
      {"a.b", "a", true},
      {".smile.png.0123abcd.tmp", "smile", false},
      {"smile.\xFF", "smile", false},
  };
  // Nothing is created under /x, so the answers rest on the names alone.
  for (const auto& c : cases)
    EXPECT_EQ(is_emoji_asset_file(fs::path("/x") / c.name, c.key), c.expected) << c.name << " / " << c.key;
}

TEST(EmojiCacheNames, PreviewFileTest) {
  struct Case {
    const char* name;
    const char* key;
    bool expected;
  };
  // What follows the key and ".preview." may be empty but may not hold another dot. So
  // "smile.preview." counts, "smile.preview" lacks the second dot, and "smile.preview.big.png" is
  // left to its own key.
  const Case cases[] = {
      {"smile.preview.png", "smile", true},
      {"smile.preview.jpg", "smile", true},
      {"smile.preview.", "smile", true},
      {"smile.preview", "smile", false},
      {"smile.png", "smile", false},
      {"smile.big.preview.png", "smile", false},
      {"smile.preview.big.png", "smile", false},  // the asset of the key "smile.preview.big"
      {"smile.preview.big.preview.png", "smile.preview.big", true},
      {"Smile.preview.png", "smile", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_emoji_preview_file(fs::path("/x") / c.name, c.key), c.expected) << c.name << " / " << c.key;
}

TEST(EmojiCacheRoot, IsEmojiInsideTheBaseFolderAndCreated) {
  TempCache cache;
  const auto root = emoji_cache_root(cache.context);
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(*root, cache.root());
  EXPECT_TRUE(fs::is_directory(*root));
  write_file(*root / "keep.png");
  ASSERT_TRUE(emoji_cache_root(cache.context));  // an existing root is left alone
  EXPECT_EQ(names_in(*root), std::vector<std::string>{"keep.png"});
}

TEST(EmojiCacheRoot, FallsBackToTheAppDataFolder) {
  quillo::testing::TempDir temp;
  const EmojiCacheContext context{"com.vellik.quillo.desktop", {}};
  ScopedEnv home("HOME", nullptr);
  // XDG paths must be absolute, so this relative value is ignored. With HOME unset there is no
  // default cache folder either, which leaves the data folder.
  ScopedEnv cache("XDG_CACHE_HOME", "relative");
  {
    ScopedEnv data("XDG_DATA_HOME", temp.path().c_str());
    const auto root = emoji_cache_root(context);
    ASSERT_TRUE(root) << root.error();
    EXPECT_EQ(*root, temp.path() / "com.vellik.quillo.desktop" / "emoji");
    EXPECT_TRUE(fs::is_directory(*root));
  }
  // With this gone too, no place is left. The error names the data variable, the last one tried,
  // and the unset HOME as the reason.
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(emoji_cache_root(context).error(),
            "resolve emoji cache dir failed: cannot resolve XDG_DATA_HOME: HOME is not set");
}

TEST(EmojiCacheRoot, PrefersTheAppCacheFolder) {
  quillo::testing::TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").c_str());
  // Both variables are usable here, so the result shows the order: the cache folder wins over the
  // data folder.
  ScopedEnv data("XDG_DATA_HOME", (temp.path() / "data").c_str());
  const auto root = emoji_cache_root({"id.test", {}});
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(*root, temp.path() / "cache" / "id.test" / "emoji");
}

TEST(EmojiCacheRoot, FolderCreationFailuresNameTheirStep) {
  TempCache cache;
  write_file(cache.root());  // a plain file where the root belongs
  EXPECT_TRUE(emoji_cache_root(cache.context).error().starts_with("create emoji cache dir failed: "));
  // A pack folder is made by way of the root, so a blocked root reports the root's step. The
  // pack's own message needs a usable root, as in the second cache below.
  EXPECT_TRUE(emoji_pack_cache_dir(cache.context, "p").error().starts_with("create emoji cache dir failed: "));

  TempCache other;
  write_file(other.root() / "p");
  EXPECT_TRUE(emoji_pack_cache_dir(other.context, "p").error().starts_with("create pack emoji cache dir failed: "));
  EXPECT_TRUE(
      ensure_parent_dir(other.root() / "p" / "x.png").error().starts_with("create emoji cache parent dir failed: "));
  EXPECT_TRUE(ensure_parent_dir("x.png"));  // no containing folder: nothing to do
}

TEST(EmojiCacheRoot, PackFolderOfAnAbsentOrBlankId) {
  TempCache cache;
  EXPECT_EQ(emoji_pack_cache_dir(cache.context, std::nullopt).value(), cache.root() / "__default__");
  EXPECT_EQ(emoji_pack_cache_dir(cache.context, " ").value(), cache.root() / "__default__");
  // A pack really called "__default__" gets another folder, so it does not mix with the files of
  // packs that have no id.
  EXPECT_EQ(emoji_pack_cache_dir(cache.context, "__default__").value(), cache.root() / "default");
}

TEST(EmojiCacheFind, FirstAssetFileOfTheKeyInOneFolder) {
  TempCache cache;
  const fs::path dir = cache.root() / "p";
  // A folder that does not exist gives an empty answer, the same as one without a match.
  EXPECT_FALSE(find_emoji_asset_in_dir(dir, "smile"));
  EXPECT_FALSE(fs::exists(dir));  // a search creates nothing

  // This and the three files below each fail for another reason: a folder, a record, a preview and
  // the asset of the key "smile.big".
  fs::create_directories(dir / "smile.png");  // a folder with an asset name
  write_file(dir / "smile.meta.json");
  write_file(dir / "smile.preview.png");
  write_file(dir / "smile.big.png");
  EXPECT_FALSE(find_emoji_asset_in_dir(dir, "smile"));

  fs::create_symlink(dir / "missing.gif", dir / "smile.gif");  // a broken link is no file
  EXPECT_FALSE(find_emoji_asset_in_dir(dir, "smile"));
  write_file(dir / "target.bin");
  fs::create_symlink(dir / "target.bin", dir / "smile.webp");
  // A link to an existing file counts, and the answer is the link's own path, not that of
  // target.bin. The folder smile.png and the broken smile.gif are still there and are passed over.
  EXPECT_EQ(find_emoji_asset_in_dir(dir, "smile"), dir / "smile.webp");
}

TEST(EmojiCacheFiles, WritesReplaceWholeAndLeaveNoTemporaryBehind) {
  TempCache cache;
  const fs::path dir = cache.root();
  fs::create_directories(dir);
  ASSERT_TRUE(write_file_replacing(dir / "a.png", "long content"));
  ASSERT_TRUE(write_file_replacing(dir / "a.png", "short"));
  EXPECT_EQ(testing::read_file(dir / "a.png"), "short");

  fs::create_directories(dir / "taken.png");
  EXPECT_EQ(write_file_replacing(dir / "taken.png", "x").error(), "Is a directory (os error 21)");
  // The writer does not create missing folders; a caller has to make the parent first.
  EXPECT_EQ(write_file_replacing(dir / "missing" / "a.png", "x").error(), "No such file or directory (os error 2)");
  // The exact listing proves that neither the replacement nor the two failures left a temporary
  // file.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"a.png", "taken.png"}));
}

TEST(EmojiCacheFiles, LossyTextOfPaths) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // Bytes that begin a valid sequence but are cut short, such as E2 82, give one replacement
  // together. A0 can never follow ED in UTF-8, so in ED A0 80 each byte is replaced by itself,
  // which makes three.
  const Case cases[] = {
      {"plain/\xE5\xA5\x8E.png", "plain/\xE5\xA5\x8E.png"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a\xE2\x82", "a\xEF\xBF\xBD"},                            // cut short: one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
      {"\xF0\x9F\x98\x80\x80", "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_text(fs::path(c.bytes)), c.text);
    // Lossy conversion changes a text exactly when it is not valid UTF-8, so comparing the two
    // columns gives the expected answer without a third one.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text);
  }
}

}  // namespace
}  // namespace quillo::emoji_cache
