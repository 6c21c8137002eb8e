#pragma once
// Display texts out of a page's HTML: the first match of a pattern, or the content
// of a meta tag, cleaned (five entities decoded, white space collapsed). RE2 keeps
// every search linear in the page's length, whatever the page holds.
#include <re2/re2.h>

#include <string>
#include <string_view>

namespace quillo::link_preview {

// The title element's text, at most 200 characters.
inline constexpr std::string_view kTitlePattern = R"re((?is)<title[^>]*>([\s\S]{1,200}?)</title>)re";
// The href of the first <link> whose rel (before it) names an icon.
inline constexpr std::string_view kIconPattern =
    R"re((?i)<link[^>]+rel=["'][^"']*icon[^"']*["'][^>]+href=["']([^"']+)["'])re";

enum class MetaAttribute { Property, Name };

// A compiled pattern with the options every page search uses.
RE2::Options page_regex_options();

// Every character with a meaning in a pattern, behind a backslash.
std::string escape_regex(std::string_view text);
// &amp; &quot; &#39; &lt; &gt;, one pass each in that order; nothing else.
std::string decode_html_entities(std::string_view text);
// Runs of Unicode white space become one blank; none at either end.
std::string collapse_white_space(std::string_view text);

// Group 1 of the first match, cleaned; empty when there is none or it is blank.
std::string capture_html_text(std::string_view page, const RE2& pattern);
// The cleaned content of the first <meta> whose property (or name) attribute is
// exactly `key`: key-before-content tags first, then content-before-key ones.
std::string extract_meta_content(std::string_view page, std::string_view key, MetaAttribute attribute);

}  // namespace quillo::link_preview
