/*
 * Moves a preview record's texts into a JSON object; ordered_json keeps insertion order, so the
 * order of the assignments is the order of the output.
 */
#include "link_preview/preview_meta.h"

#include <utility>

namespace quillo::link_preview {

nlohmann::ordered_json url_preview_meta_to_json(UrlPreviewMeta meta) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["href"] = std::move(meta.href);
  json["title"] = std::move(meta.title);
  json["description"] = std::move(meta.description);
  if (meta.icon_url)
    json["iconUrl"] = std::move(*meta.icon_url);
  else
    json["iconUrl"] = nullptr;
  return json;
}

}  // namespace quillo::link_preview
