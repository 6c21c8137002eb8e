#pragma once
// The link preview record the front end shows for a pasted address.
#include <nlohmann/json.hpp>
#include <string>

namespace quillo::link_preview {

struct UrlPreviewMeta {
  std::string href;  // the address that was read (after redirects), or the one the record was made from
  std::string title;
  std::string description;
  std::string icon_url;  // absolute, or empty
  bool operator==(const UrlPreviewMeta&) const = default;
};

// {"href","title","description","iconUrl"}, all four always present, in this order.
nlohmann::ordered_json url_preview_meta_to_json(UrlPreviewMeta meta);

}  // namespace quillo::link_preview
