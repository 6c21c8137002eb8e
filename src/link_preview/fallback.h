#pragma once
// The preview record made from an address alone, for a site that gave no page.
#include <string_view>

#include "common/url.h"
#include "link_preview/preview_meta.h"

namespace quillo::link_preview {

// Shown when there is neither a page title nor a host.
inline constexpr std::string_view kFixedTitle = "网页链接";
inline constexpr std::string_view kFixedDescription = "点击打开链接";

// Title and description are the host (the whole address when it has no host);
// the icon is "{scheme}://{host}/favicon.ico", or empty for an empty host.
UrlPreviewMeta fallback_preview_meta(const url::Url& url);

}  // namespace quillo::link_preview
