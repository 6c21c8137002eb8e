/*
 * Builds a preview record from the address alone, without a request.
 */
#include "link_preview/fallback.h"

#include "common/text.h"

namespace quillo::link_preview {

UrlPreviewMeta fallback_preview_meta(const url::Url& url) {
  const auto host = url.host();
  const std::string host_text(trim_text(host ? *host : std::string_view(url.href())));
  UrlPreviewMeta meta{.href = url.href()};
  // Reached when the host is present but blank: the whole address stands in only for an absent
  // host.
  if (host_text.empty()) {
    meta.title = kFixedTitle;
    meta.description = kFixedDescription;
    return meta;
  }
  meta.title = host_text;
  meta.description = host_text;
  meta.icon_url = std::string(url.scheme()) + "://" + host_text + "/favicon.ico";
  return meta;
}

}  // namespace quillo::link_preview
