#pragma once
// The preview record of a page that was read: og:title, og:description or the
// description meta tag, the title element, the icon link (http and https only), and
// the host in place of what the page lacks.
#include <string_view>

#include "common/url.h"
#include "link_preview/preview_meta.h"

namespace quillo::link_preview {

// The record for a page that was read: `page_text` is its decoded text, `page_url`
// its final address, `input` the trimmed address typed (named when the page URL
// has no host).
UrlPreviewMeta preview_meta_from_page(std::string_view page_text, const url::Url& page_url, std::string_view input);

}  // namespace quillo::link_preview
