// Reads the input as a release manifest (a server's answer), as the update check
// does: strict JSON, then the manifest reader. Every failure has a text; every
// manifest read has a version that reads back the same and well-formed addresses.
#include <cstdint>
#include <string_view>

#include "common/strict_json.h"
#include "desktop_updater/manifest.h"
#include "fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = quillo::parse_json_strict(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const auto manifest = quillo::desktop_updater::read_release_manifest(parsed->value, parsed->duplicates);
  if (!manifest) {
    require(!manifest.error().empty(), "failure without a text");
    return 0;
  }
  const auto again = quillo::desktop_updater::parse_version(manifest->version.to_string());
  require(again && *again == manifest->version, "a version does not read back");
  require(manifest->platforms || (manifest->url && manifest->signature), "single-package form without its package");
  if (manifest->pub_date)
    require(quillo::desktop_updater::check_rfc3339(*manifest->pub_date).has_value(), "bad date kept");
  return 0;
}
