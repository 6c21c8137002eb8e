// The asset file's extension: address, then content type, then the type hint.
#include <gtest/gtest.h>

#include "emoji_cache/extension.h"

namespace quillo::emoji_cache {
namespace {

// The query is cut off first, then what follows the last dot is trimmed, lowercased and accepted
// if it has two to eight letters or digits. So "x" is too short, "abcdefgh" just fits and
// "abcdefghi" is too long. A fragment is not cut, so "png#top" is refused, and a bare host yields
// its own ending, "com".
TEST(EmojiExtension, FromTheAddress) {
  struct Case {
    const char* url;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"https://cdn.example/e/Smile.PNG?v=3", "png"},
      {"https://cdn.example/a.jpeg", "jpeg"},
      {"https://cdn.example/pack.tar.gz", "gz"},
      {"https://cdn.example/a.x", std::nullopt},
      {"https://cdn.example/a.abcdefghi", std::nullopt},
      {"https://cdn.example/a.abcdefgh", "abcdefgh"},
      {"https://cdn.example/a.png#top", std::nullopt},
      {"https://cdn.example/e/123", std::nullopt},
      {"https://cdn.example.com", "com"},
      {"https://cdn.example/a.png ?x", "png"},
      {"https://cdn.example/a.p-g", std::nullopt},
      {"https://cdn.example/a.png?x=1.gif", "png"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_from_url(c.url), c.expected) << c.url;
}

// Case and outer blanks are ignored, but the rest must match a known type in full. A charset
// parameter therefore gives nothing, and the choice moves on to the hint.
TEST(EmojiExtension, FromTheContentType) {
  struct Case {
    const char* type;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {" IMAGE/PNG ", "png"},      {"image/apng", "png"},
      {"image/jpeg", "jpg"},       {"image/jpg", "jpg"},
      {"image/gif", "gif"},        {"image/webp", "webp"},
      {"image/svg+xml", "svg"},    {"image/png; charset=utf-8", std::nullopt},
      {"text/html", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_from_mime(c.type), c.expected) << c.type;
}

// Hints are matched more loosely than content types: "sticker/png" gives png, and webp wins when
// both names occur. SVG is not recognised from a hint.
TEST(EmojiExtension, FromTheTypeHint) {
  struct Case {
    const char* hint;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"image/gif", "gif"}, {"GIF", "gif"},         {"png-or-webp", "webp"}, {"jpeg", "jpg"},
      {" JPG ", "jpg"},     {"sticker/png", "png"}, {"svg", std::nullopt},   {"image/svg+xml", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_from_content_type(c.hint), c.expected) << c.hint;
}

// A header value with a control character, DEL or a non-ASCII byte is treated as if no header had
// been sent. A tab is let through unchanged.
TEST(EmojiExtension, ContentTypeHeaderFilter) {
  EXPECT_EQ(content_type_for_extension(std::nullopt), "");
  EXPECT_EQ(content_type_for_extension("image/png"), "image/png");
  EXPECT_EQ(content_type_for_extension("image/png\t"), "image/png\t");
  EXPECT_EQ(content_type_for_extension("image/p\x7Fng"), "");
  EXPECT_EQ(content_type_for_extension("image/\xC3\xA9"), "");
  EXPECT_EQ(content_type_for_extension("image/\x01png"), "");
}

TEST(EmojiExtension, ChoiceOrder) {
  struct Case {
    const char* url;
    const char* content_type;
    const char* hint;
    const char* expected;
  };
  // The first source that yields an extension wins. In the third row the address has none and the
  // parameter spoils the content type, so the hint gives webp. In the fifth the svg hint yields
  // nothing and img remains.
  const Case cases[] = {
      {"https://h/e/Smile.PNG?v=3", "image/gif", "webp", "png"},
      {"https://h/e/123", "image/gif", "webp", "gif"},
      {"https://h/e/123", "image/png; charset=utf-8", "png-or-webp", "webp"},
      {"https://h/e/123", "", "image/gif", "gif"},
      {"https://h/e/123", "", "svg", "img"},
      {"https://h/e/123", "", "", "img"},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_emoji_extension(c.url, c.content_type, c.hint), c.expected) << c.url;
}

}  // namespace
}  // namespace quillo::emoji_cache
