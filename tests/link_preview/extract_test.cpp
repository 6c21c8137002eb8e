// Page metadata extraction: meta tags, the title element, the icon link, the
// cleaning of captured values, and pages built to be hard on a regex engine.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "link_preview/page_extract.h"

namespace quillo::link_preview {
namespace {

// Runs the extraction functions over tables of small pages and compares the cleaned text they
// return, where an empty string stands for no result. Meta tags are looked up by key and
// attribute, while title and icon go through capture_html_text with a compiled pattern. Separate
// tests pin the helpers beneath: key escaping, entity decoding, white space and lossy UTF-8. The
// last test feeds large malformed pages to the same three searches.
std::string repeat(std::string_view piece, std::size_t bytes) {
  // Whole pieces are added until the size is reached, so a character is never cut, but the result
  // may overshoot. 字 takes three bytes: 600 bytes give 200 characters, 603 give 201.
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

// Key and attribute come last because they have defaults; a row for og:title as a property needs
// only three values.
struct MetaCase {
  const char* name;
  std::string page;
  std::string expected;
  std::string key = "og:title";
  MetaAttribute attribute = MetaAttribute::Property;
};

// The rows pin a search in two steps: key before content over the whole page, then content before
// key if the first step gave nothing. That is why "Late" beats an "Early" that stands before it.
// An empty content does not match, so the next tag is tried; a blank one matches, ends the first
// step and is cleaned to nothing, which leaves only the second step.
TEST(PageExtract, MetaContent) {
  // Either quote character opens or closes a value, whatever the other end used, so "it's" in
  // double quotes yields "it". Within one tag the last content value wins, even that of
  // data-content.
  const MetaCase cases[] = {
      {"key before content", "<meta property='og:title' content='Hello'>", "Hello"},
      {"content before key", "<meta content='Hello' property='og:title'>", "Hello"},
      {"double quotes", R"(<meta property="og:title" content="Hello">)", "Hello"},
      {"quotes match independently", R"(<meta property="og:title' content='Hi">)", "Hi"},
      {"tag over several lines", "<meta\n  property='og:title'\n  content='Hi'\n>", "Hi"},
      {"entities", "<meta property='og:title' content='Tom &amp; Jerry'>", "Tom & Jerry"},
      {"double-encoded lt", "<meta property='og:title' content='1 &amp;lt; 2'>", "1 < 2"},
      {"double-encoded amp", "<meta property='og:title' content='a &amp;amp; b'>", "a &amp; b"},
      {"numeric apostrophe", "<meta property='og:title' content='it&#39;s'>", "it's"},
      {"quot and gt", "<meta property='og:title' content='&quot;x&quot; &gt; y'>", "\"x\" > y"},
      {"entities not decoded", "<meta property='og:title' content='a &nbsp; &#039; &apos; &AMP; b'>",
       "a &nbsp; &#039; &apos; &AMP; b"},
      {"white space collapsed", "<meta property='og:title' content=' \n\tTwo\xC2\xA0\xE3\x80\x80words\r\n '>",
       "Two words"},
      {"value may hold >", "<meta property='og:title' content='a > b'>", "a > b"},
      {"apostrophe ends a double-quoted value", R"(<meta property="og:title" content="it's">)", "it"},
      {"upper-case tag", "<META property='og:title' content='x'>", ""},
      {"upper-case attribute", "<meta PROPERTY='og:title' content='x'>", ""},
      {"upper-case content", "<meta property='og:title' CONTENT='x'>", ""},
      {"unquoted value", "<meta property='og:title' content=x>", ""},
      {"key must be the whole value", "<meta property='og:title:extra' content='x'>", ""},
      {"empty value skipped for a later tag",
       "<meta property='og:title' content=''><meta property='og:title' content='Second'>", "Second"},
      {"blank first match ends pattern A",
       "<meta property='og:title' content='  '><meta property='og:title' content='Real'>", ""},
      {"blank A, then B", "<meta property='og:title' content=' '><meta content='From B' property='og:title'>",
       "From B"},
      {"key-first wins over an earlier content-first",
       "<meta content='Early' property='og:title'><meta property='og:title' content='Late'>", "Late"},
      {"later content value in one tag", "<meta property='og:title' content='A' data-content='B'>", "B"},
      {"data-property counts", "<meta data-property='og:title' content='D'>", "D"},
      {"match stays inside the tag", "<meta property='og:title'><p content='x'>", ""},
      {"no tag", "<html><head></head></html>", ""},
      {"name attribute", "<meta name='description' content='Desc'>", "Desc", "description", MetaAttribute::Name},
      {"name is not property", "<meta property='description' content='Desc'>", "", "description", MetaAttribute::Name},
      {"og:description is not description",
       "<meta name='og:description' content='x'><meta name='twitter:description' content='y'>", "", "description",
       MetaAttribute::Name},
      {"invalid UTF-8 replaced before the search",
       lossy_utf8("<meta property='og:title' content='\xC4\xE3\xBA\xC3 ok'>"),
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD ok"},
      {"Chinese value", "<meta property='og:title' content='陪玩 · 预约'>", "陪玩 · 预约"},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_meta_content(c.page, c.key, c.attribute), c.expected) << c.name;
}

struct CaptureCase {
  const char* name;
  std::string page;
  std::string expected;
};

TEST(PageExtract, TitleElement) {
  // RE2 does not throw on a bad pattern; it only shows in ok(), and without this check the rows
  // expecting an empty string would pass for the wrong reason.
  const RE2 title(kTitlePattern, page_regex_options());
  ASSERT_TRUE(title.ok()) << title.error();
  const std::string long_title(201, 'x');
  // The limit of 200 counts characters, not bytes: 600 bytes of 字 pass and 603 do not. A title
  // needs at least one character, so in "<title></title><title>x</title>" the capture starts at
  // the first closing tag and runs on to the second.
  const CaptureCase cases[] = {
      {"plain", "<head><title>Hello</title></head>", "Hello"},
      {"any case, attributes, blanks", "<TITLE lang=\"en\">\n  Hi \t there\n</Title>", "Hi there"},
      {"entities", "<title>Q&amp;A &lt;3</title>", "Q&A <3"},
      {"200 characters", "<title>" + std::string(200, 'y') + "</title>", std::string(200, 'y')},
      {"200 Chinese characters", "<title>" + repeat("字", 600) + "</title>", repeat("字", 600)},
      {"201 Chinese characters", "<title>" + repeat("字", 603) + "</title>", ""},
      {"over 200 characters", "<title>" + long_title + "</title>", ""},
      {"a later qualifying title", "<title>" + long_title + "</title><svg><title>Icon</title></svg>", "Icon"},
      {"empty element reaches the next closing tag", "<title></title><title>x</title>", "</title><title>x"},
      {"blank title", "<title>   </title>", ""},
      {"unterminated", "<title>never closed", ""},
      {"none", "<html></html>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(capture_html_text(c.page, title), c.expected) << c.name;
}

TEST(PageExtract, IconLink) {
  const RE2 icon(kIconPattern, page_regex_options());
  ASSERT_TRUE(icon.ok()) << icon.error();
  // A link qualifies only with rel before href inside the same tag and no blank around the equals
  // sign. Among qualifying links position decides, not the kind of icon.
  const CaptureCase cases[] = {
      {"icon", R"(<link rel="icon" href="/favicon.png">)", "/favicon.png"},
      {"shortcut icon, apostrophes", "<link rel='shortcut icon' type='image/x-icon' href='/a.ico'>", "/a.ico"},
      {"case-insensitive", R"(<LINK REL="Apple-Touch-Icon" HREF="/t.png">)", "/t.png"},
      {"first qualifying link wins", R"(<link rel="apple-touch-icon" href="/t.png"><link rel="icon" href="/i.png">)",
       "/t.png"},
      {"other links skipped", R"(<link rel="stylesheet" href="/s.css"><link rel="icon" href="/i.png">)", "/i.png"},
      {"href before rel", R"(<link href="/i.png" rel="icon">)", ""},
      {"entity in the href", R"(<link rel="icon" href="/i?a=1&amp;b=2">)", "/i?a=1&b=2"},
      {"no word boundary", R"(<link data-rel="icon" data-href="/d.png">)", "/d.png"},
      {"empty href", R"(<link rel="icon" href="">)", ""},
      {"blank between name and =", R"(<link rel = "icon" href="/i.png">)", ""},
      {"attributes in another tag", R"(<link rel="icon"><a href="/i.png">)", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(capture_html_text(c.page, icon), c.expected) << c.name;
}

TEST(PageExtract, CaptureWithoutMatchOrGroup) {
  // No match, an unused group and a pattern without a group all give the same empty string, so a
  // caller cannot tell them apart.
  EXPECT_EQ(capture_html_text("<p>x</p>", RE2("<nothing>([a-z]+)")), "");
  EXPECT_EQ(capture_html_text("ab", RE2("a(x)?b")), "");  // group 1 took no part
  EXPECT_EQ(capture_html_text("ab", RE2("ab")), "");      // no group 1 at all
}

TEST(PageExtract, EscapeRegex) {
  EXPECT_EQ(escape_regex("og:title"), "og:title");
  EXPECT_EQ(escape_regex(R"(\.+*?()|[]{}^$#&-~)"), R"(\\\.\+\*\?\(\)\|\[\]\{\}\^\$\#\&\-\~)");
  EXPECT_EQ(escape_regex("a b/键'\""), "a b/键'\"");
  // An escaped key matches itself literally.
  EXPECT_EQ(extract_meta_content("<meta property='a.(b)*' content='x'>", "a.(b)*", MetaAttribute::Property), "x");
  // Put into the pattern unescaped, this key would match "aXbbb": the dot takes X and the starred
  // group takes bbb. The empty result shows that the escaping is applied in the search itself.
  EXPECT_EQ(extract_meta_content("<meta property='aXbbb' content='x'>", "a.(b)*", MetaAttribute::Property), "");
}

TEST(PageExtract, EntityPassesInOrder) {
  // The ampersand is decoded before the other entities, and once only. So "&amp;lt;" becomes
  // "&lt;" and then "<", while "&amp;amp;" stops at "&amp;" because its pass is already over.
  const std::pair<std::string, std::string> cases[] = {
      {"&amp;lt;", "<"},  {"&amp;amp;", "&amp;"}, {"&amp;quot;", "\""}, {"&lt;&gt;", "<>"},
      {"&&amp;;", "&&;"}, {"&#39;&#39;", "''"},   {"&", "&"},           {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(decode_html_entities(text), expected) << text;
  // The em space, next-line and line separator characters count as white space; 0x1F and the byte
  // order mark do not and stay. The literals are split because a, b and c are hex digits and would
  // be read into the escape before them.
  EXPECT_EQ(collapse_white_space("\xE2\x80\x83"
                                 "a\xC2\x85\xE2\x80\xA8"
                                 "b\x1F"
                                 "c\xEF\xBB\xBF "),
            "a b\x1F"
            "c\xEF\xBB\xBF");
}

TEST(PageExtract, LossyDecoding) {
  const std::string r = "\xEF\xBF\xBD";
  // One replacement stands for each broken sequence, not for each byte. In C4 E3 BA C3, C4 lacks
  // its continuation, E3 BA is cut short by C3, and C3 ends the text: four bytes, three
  // replacements. A0 cannot follow ED, so the surrogate's three bytes fail one by one.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xFF", r},
      {"a\xE4\xBD", "a" + r},           // cut short at the end
      {"\xED\xA0\x80", r + r + r},      // a surrogate
      {"\xC4\xE3\xBA\xC3", r + r + r},  // GBK bytes
      {"\xF0\x9F\x98\x80\xC0\xAF", "\xF0\x9F\x98\x80" + r + r},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(lossy_utf8(bytes), text);
}

// Pages no real site serves: each must still give an answer, in time linear in
// the page's length (ctest's timeout and the sanitizers watch the rest).
TEST(PageExtract, HostilePages) {
  const RE2 title(kTitlePattern, page_regex_options());
  const RE2 icon(kIconPattern, page_regex_options());
  // The pages start matches over and over without completing one: a value that never closes, tags
  // without an end, titles that break off at "</titl" while still under 200 characters. An engine
  // that backtracks would retry from every start.
  const std::string cases[] = {
      "<meta property='og:title' content='" + std::string(204'800, 'a'),
      "<meta " + std::string(204'800, ' '),
      repeat("<meta property='og:title' ", 204'800),
      repeat("<link rel='icon' ", 204'800),
      repeat("<title>", 204'800),
      repeat("<title>" + std::string(190, 'x') + "</titl", 204'800),
      repeat("<div>", 204'800),
      std::string(204'800, '<'),
  };
  // Each page goes through all three searches, so a page built against one pattern is tried on the
  // others too.
  for (const auto& page : cases) {
    EXPECT_EQ(extract_meta_content(page, "og:title", MetaAttribute::Property), "");
    EXPECT_EQ(capture_html_text(page, icon), "");
    EXPECT_EQ(capture_html_text(page, title), "");
  }
  // A giant value is found whole.
  const std::string giant(150'000, 'v');
  // Unlike the title, a meta value has no limit of 200 characters; shortening is not this
  // function's work.
  EXPECT_EQ(
      extract_meta_content("<meta property='og:title' content='" + giant + "'>", "og:title", MetaAttribute::Property),
      giant);
}

}  // namespace
}  // namespace quillo::link_preview
