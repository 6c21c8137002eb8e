#pragma once
// The link preview record the front end shows for a pasted address.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quillo::link_preview {

struct UrlPreviewMeta {
  std::string href;  // the address that was read (after redirects), or the one the record was made from
  std::string title;
  std::string description;
  // Absolute, or empty without a host; none when the page named an icon of another
  // scheme than http or https (javascript:, file:, data: ...).
  std::optional<std::string> icon_url = std::string();
  bool operator==(const UrlPreviewMeta&) const = default;
};

// {"href","title","description","iconUrl"}, all four always present, in this order; iconUrl may be null.
nlohmann::ordered_json url_preview_meta_to_json(UrlPreviewMeta meta);

}  // namespace quillo::link_preview
