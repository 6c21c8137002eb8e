/*
 * Builds a preview record by ranking the sources for each field and taking the first that yields
 * text. Meta tags come first, then for the title the title element, then the host, then a fixed
 * text. The icon takes its own path: it starts as the fallback record's icon and changes only when
 * the page has an icon link that can be resolved.
 */
#include "link_preview/page_preview.h"

#include <initializer_list>
#include <string>

#include "common/text.h"
#include "link_preview/fallback.h"
#include "link_preview/page_extract.h"

namespace quillo::link_preview {
namespace {

std::string first_non_empty(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts)
    if (!text.empty()) return std::string(text);
  return {};
}

}  // namespace

UrlPreviewMeta preview_meta_from_page(std::string_view page_text, const url::Url& page_url, std::string_view input) {
  // Compiled once per process, like the meta patterns.
  static const RE2 title_pattern(kTitlePattern, page_regex_options());
  static const RE2 icon_pattern(kIconPattern, page_regex_options());

  const std::string page_title = extract_meta_content(page_text, "og:title", MetaAttribute::Property);
  std::string page_description = extract_meta_content(page_text, "og:description", MetaAttribute::Property);
  if (page_description.empty()) page_description = extract_meta_content(page_text, "description", MetaAttribute::Name);

  // The page is someone else's: an icon of another scheme (javascript:, file:, data:)
  // is no address to load, so the record names none; an unreadable link falls back.
  std::optional<std::string> icon_url = fallback_preview_meta(page_url).icon_url;
  if (const std::string icon = capture_html_text(page_text, icon_pattern); !icon.empty())
    if (const auto resolved = url::join_url(page_url, trim_text(icon))) {
      // Checked after joining, so a relative href such as /icon.png is judged by the scheme it
      // takes from the page.
      const bool loadable = resolved->scheme() == "http" || resolved->scheme() == "https";
      icon_url = loadable ? std::optional<std::string>(resolved->href()) : std::nullopt;
    }

  const auto host = page_url.host();
  // A host that is present but blank does not fall through to the input; the fixed texts step in
  // then.
  const std::string host_text(trim_text(host ? *host : trim_text(input)));
  // Searched only without an og:title, which would outrank it anyway.
  const std::string element_title = page_title.empty() ? capture_html_text(page_text, title_pattern) : std::string();

  return UrlPreviewMeta{
      .href = page_url.href(),
      .title = first_non_empty({page_title, element_title, host_text, kFixedTitle}),
      .description = first_non_empty({page_description, host_text, kFixedDescription}),
      .icon_url = std::move(icon_url),
  };
}

}  // namespace quillo::link_preview
