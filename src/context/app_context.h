#pragma once
// The compiled-in application context: built once on the context thread, read-only
// afterwards.
#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/result.h"
#include "context/asset_table.h"

namespace quillo::context {

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
  std::string pre_release;  // empty for a release
  bool operator==(const SemanticVersion&) const = default;
  // Semantic-versioning precedence: a pre-release sorts before its release.
  std::strong_ordering operator<=>(const SemanticVersion& other) const;
};
Result<SemanticVersion> parse_semantic_version(std::string_view text);

// A URL of the plain form scheme://host[:port]/path, enough for the dev server.
struct ServerAddress {
  std::string scheme;
  std::string host;
  uint16_t port = 0;
  std::string path;
};
Result<ServerAddress> parse_server_address(std::string_view text);

struct BundleConfig {
  std::vector<std::string> icons;
  std::string linux_package_release;
  std::string macos_minimum_system_version;
  std::string ios_minimum_system_version;
};

struct SecurityConfig {
  // Empty: no content security policy, no isolation layer, no local-file
  // protocol and no global script object for the page.
  std::string csp;
  std::string dev_csp;
  bool isolation = false;
  bool asset_protocol = false;
  bool with_global_api = false;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  ServerAddress dev_url;
  std::string frontend_dist;
  BundleConfig bundle;
  SecurityConfig security;
  // Keyed by plugin name; only "updater".
  nlohmann::json plugins;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string short_name;
};

// 16x16 RGBA, rows from the top.
using WindowIcon = std::array<uint8_t, 16 * 16 * 4>;

struct GeneratedAppContext {
  AppConfig config;
  std::unique_ptr<EmbeddedAssetTable> assets;
  WindowIcon default_window_icon{};
  PackageInfo package;
};

// Deployment settings chosen when the shell is built.
struct BuildSettings {
  std::string updater_pubkey;
  std::string authors;
  std::string runtime_config_payload;
};
const BuildSettings& build_settings();

// Builds the context from the compiled-in configuration; a parse failure means a
// broken build.
Result<GeneratedAppContext> build_app_context(EmbeddedAssetTable assets);
// The context thread's body: fills `slot` with the finished context or an error.
void build_app_context_entry(Result<GeneratedAppContext>& slot, EmbeddedAssetTable assets);

}  // namespace quillo::context
