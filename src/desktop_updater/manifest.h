#pragma once
// The release manifest that the update server answers: the static form with one
// package ("url", "signature") or the dynamic form with one entry per platform key.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/url.h"
#include "desktop_updater/version.h"

namespace quillo::desktop_updater {

struct ReleaseManifestPlatform {
  url::Url url;
  std::string signature;
};

struct ReleaseManifest {
  Version version;  // without the text's leading "v" characters
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339, as written
  // Present (not null): the dynamic form; then `url` and `signature` are not used.
  std::optional<std::map<std::string, ReleaseManifestPlatform>> platforms;
  std::optional<url::Url> url;
  std::optional<std::string> signature;
};

// Reads a parsed manifest. `duplicates` are the member paths that the text
// repeated (from parse_json_strict); a repeated known field fails. Errors read as
// "missing field `version`", "invalid type: integer `5`, expected a string", ...
Result<ReleaseManifest> read_release_manifest(const nlohmann::json& value,
                                              const std::vector<std::vector<std::string>>& duplicates = {});

// Checks an RFC 3339 date-time with offset ("2026-01-02T03:04:05.6+08:00").
Status check_rfc3339(std::string_view text);

}  // namespace quillo::desktop_updater
