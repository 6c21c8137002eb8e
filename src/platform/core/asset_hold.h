#pragma once
// A test switch that ships: QUILLO_TEST_HOLD_ASSET="<asset path>:<release file>" holds
// the answer for that one built-in asset until the release file exists, so a test can
// see what a window draws before that code arrives. Unset, nothing is held.
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillo::platform {

inline constexpr const char* kAssetHoldVariable = "QUILLO_TEST_HOLD_ASSET";

struct AssetHold {
  std::string asset;         // "/assets/chunk-….js", as the page asks for it
  std::string release_file;  // absolute; the hold ends once it exists

  // Whether a request for `path` (its query, if any, included) asks for the held asset.
  bool holds(std::string_view path) const { return path.substr(0, path.find('?')) == asset; }
};

// The variable's value: none when unset or empty; a value of another form is refused,
// so a typo shows rather than silently holding nothing.
inline Result<std::optional<AssetHold>> parse_asset_hold(const char* value) {
  if (!value || !*value) return std::nullopt;
  const std::string_view text = value;
  // The asset's path has no colon; the release file's may.
  const auto colon = text.find(':');
  const std::string_view asset = text.substr(0, colon);
  const std::string_view release = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
  if (asset.size() < 2 || asset.front() != '/' || asset.find('?') != std::string_view::npos || release.empty() ||
      release.front() != '/')
    return fail(std::string(kAssetHoldVariable) +
                " must be \"<asset path>:<release file>\", both absolute: " + std::string(text));
  return AssetHold{std::string(asset), std::string(release)};
}

}  // namespace quillo::platform
