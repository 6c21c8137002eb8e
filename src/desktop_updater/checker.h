#pragma once
// The update check: one GET per manifest address (placeholders filled), the
// release manifest read, the version compared and this platform's package picked.
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/http_client.h"
#include "common/result.h"
#include "common/url.h"
#include "desktop_updater/updater.h"
#include "desktop_updater/version.h"
#include "platform/core/app.h"

namespace quillo::desktop_updater {

enum class PackageKind { Deb, Rpm, AppImage, Msi, Nsis };

// The update that a check offers.
struct AvailableUpdate {
  std::string version;          // canonical, without leading "v"
  std::string current_version;  // canonical
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  url::Url download_url;
  std::string signature;  // Base64 of the minisign signature file
  std::string target;
  nlohmann::json manifest_json;
  std::optional<std::chrono::milliseconds> request_timeout;
  UpdaterSettings settings;
};

struct UpdateChecker {
  std::vector<url::Url> endpoints;
  std::optional<std::chrono::milliseconds> request_timeout;
  Version current_version;
  std::string target = "windows";
  std::string arch = "x86_64";
  std::optional<PackageKind> package_kind = PackageKind::Nsis;
  UpdaterSettings settings;
  // The component's own: the tests' authority, the manifest's size bound.
  std::string ca_file;
  std::size_t max_manifest_bytes = std::size_t{1} << 20;
};

// A checker from the application's version and updater settings, to be finished
// with build(): endpoints and a timeout may be set first.
class UpdaterBuilder {
 public:
  explicit UpdaterBuilder(UpdateChecker checker) : checker_(std::move(checker)) {}
  // Replaces the endpoint list.
  UpdaterBuilder& endpoints(std::vector<url::Url> endpoints);
  UpdaterBuilder& timeout(std::chrono::milliseconds timeout);
  // Fails with "Updater does not have any endpoints set." without endpoints, and
  // with the system's text when the running executable cannot be found.
  Result<UpdateChecker> build() &&;

 private:
  UpdateChecker checker_;
};

Result<UpdaterBuilder> build_updater(platform::App& app);

// The request URL for one endpoint: its placeholders replaced, in the
// percent-encoded and then in the plain form.
std::string expand_endpoint(const url::Url& endpoint, const UpdateChecker& checker);

// An update, nothing (not newer, or status 204), or the failure's display text.
// Blocking: call it from the blocking pool.
Result<std::optional<AvailableUpdate>> check_for_update(const UpdateChecker& checker);

}  // namespace quillo::desktop_updater
