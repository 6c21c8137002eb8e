#include <gtest/gtest.h>

#include "common/text.h"

namespace quillo {
namespace {

TEST(Text, EqualsIgnoringAsciiCaseFoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"Accept", "aCCEPT", true},
      {"", "", true},
      {"Location", "Locatio", false},
      {"x-a", "X-A", true},
      {"@[", "`{", false},              // the bytes next to A-Z and a-z
      {"\xc3\x89", "\xc3\xa9", false},  // É and é: non-ASCII stays as it is
  };
  for (const auto& c : cases) EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(Text, EscapeMarkupLeavesNoTagOrEntityToTheReader) {
  struct Case {
    std::string_view text, escaped;
  } cases[] = {
      {"<b>bold</b> & <a href='x'>\"link\"</a>",
       "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;a href=&apos;x&apos;&gt;&quot;link&quot;&lt;/a&gt;"},
      {"&amp; stays text", "&amp;amp; stays text"},
      {"\xe4\xbd\xa0\xe5\xa5\xbd", "\xe4\xbd\xa0\xe5\xa5\xbd"},  // UTF-8 passes as it is
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_markup(c.text), c.escaped) << c.text;
}

}  // namespace
}  // namespace quillo
