/*
 * Asks the configured endpoints, in order, for a release manifest and decides whether it offers an
 * update for this platform. build_updater turns the application's settings into a checker, and the
 * builder lets a caller replace the endpoints or set a timeout before build() moves the checker
 * out. check_for_update expands each endpoint into a request URL, keeps the first manifest that
 * reads correctly and picks one package from it. Some failures move on to the next endpoint and
 * others end the whole check. The helpers at the top strip credentials from request and package
 * addresses before they go into the debug records.
 */
#include "desktop_updater/checker.h"

#include <cstdio>

#include "common/log.h"
#include "common/strict_json.h"
#include "desktop_updater/manifest.h"
#include "platform/os/process_runner.h"

namespace quillo::desktop_updater {
namespace {

void debug(const std::string& message) { log::write(log::Level::Debug, kUpdaterLogTarget, message); }
void error(const std::string& message) { log::write(log::Level::Error, kUpdaterLogTarget, message); }

const char* kind_name(std::optional<PackageKind> kind) {
  if (!kind) return "unknown";
  switch (*kind) {
    case PackageKind::Deb:
      return "deb";
    case PackageKind::Rpm:
      return "rpm";
    case PackageKind::AppImage:
      return "appimage";
    case PackageKind::Msi:
      return "msi";
    case PackageKind::Nsis:
      return "nsis";
  }
  return "unknown";
}

// Controls, DEL, "+" and every non-ASCII byte as %XX.
std::string encode_version(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Without the cast, a non-ASCII byte could be negative where char is signed, and the range
    // test and the two-digit escape would both go wrong.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '+') {
      // Room for "%", two hex digits and the terminator. A "+" becomes "%2B", because a server may
      // read a bare "+" in a query as a space.
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement that contains the pattern is not
  // expanded again and the loop ends. The pattern must not be empty, since an empty one matches at
  // every position.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string platform_keys_text(const std::vector<std::string>& keys) {
  std::string text = "[";
  // A size above 1 means that a key already follows the bracket, so a comma is due. Two keys give
  // ["windows-x86_64-nsis", "windows-x86_64"].
  for (const auto& key : keys) text += (text.size() > 1 ? ", \"" : "\"") + key + "\"";
  return text + "]";
}

// The JSON value of a manifest for the debug records.
std::string describe_manifest(const ReleaseManifest& manifest) {
  std::string text = "version " + manifest.version.to_string();
  if (manifest.platforms) {
    text += ", platforms:";
    for (const auto& [key, entry] : *manifest.platforms)
      text += " " + key + " (" + url::without_credentials(entry.url.href()) + ")";
  } else if (manifest.url) {
    text += ", url " + url::without_credentials(manifest.url->href());
  }
  return text;
}

// The server's answer for the debug records, its package addresses without credentials.
std::string response_text(nlohmann::json response) {
  // Tolerates any JSON shape, because the answer is logged before read_release_manifest has
  // checked it. It works on response_text's own copy, so the caller's JSON keeps its full
  // addresses.
  const auto scrub = [](nlohmann::json& holder) {
    if (!holder.is_object()) return;
    if (const auto url = holder.find("url"); url != holder.end() && url->is_string())
      *url = url::without_credentials(url->get<std::string>());
  };
  scrub(response);
  if (response.is_object())
    if (const auto platforms = response.find("platforms"); platforms != response.end() && platforms->is_object())
      for (auto& entry : *platforms) scrub(entry);
  return response.dump();
}

}  // namespace

UpdaterBuilder& UpdaterBuilder::endpoints(std::vector<url::Url> endpoints) {
  checker_.endpoints = std::move(endpoints);
  return *this;
}

UpdaterBuilder& UpdaterBuilder::timeout(std::chrono::milliseconds timeout) {
  checker_.request_timeout = timeout;
  return *this;
}

Result<UpdateChecker> UpdaterBuilder::build() && {
  if (checker_.endpoints.empty()) return fail("Updater does not have any endpoints set.");
  // Only a failure matters here; the path itself is discarded.
  QUILLO_TRY(platform::current_executable());
  return std::move(checker_);
}

Result<UpdaterBuilder> build_updater(platform::App& app) {
  const UpdaterComponent& component = app.state<UpdaterComponent>();
  const UpdaterConfig config = QUILLO_TRY(component.config(app));
  UpdateChecker checker;
  // A current version that does not parse fails here, before any request, since every later
  // comparison depends on it. The target, architecture and package kind keep the defaults of
  // UpdateChecker.
  checker.current_version = QUILLO_TRY(parse_version(config.current_version));
  checker.settings = config.settings;
  for (const auto& endpoint : config.settings.endpoints)
    checker.endpoints.push_back(QUILLO_TRY(url::parse_url(endpoint)));
  checker.ca_file = component.ca_file;
  checker.max_manifest_bytes = component.max_manifest_bytes;
  return UpdaterBuilder(std::move(checker));
}

std::string expand_endpoint(const url::Url& endpoint, const UpdateChecker& checker) {
  std::string text = endpoint.href();
  // Kept in a named local because the values array below holds only views, which must stay valid
  // through both replacement loops.
  const std::string version = encode_version(checker.current_version.to_string());
  // The index links the three arrays: values[i] replaces kEncoded[i] and kPlain[i], so their
  // orders must match. With version 1.2.0+5, "{{target}}/{{arch}}/{{current_version}}" becomes
  // "windows/x86_64/1.2.0%2B5".
  const std::string_view values[] = {version, checker.target, checker.arch, kind_name(checker.package_kind)};
  static constexpr std::string_view kEncoded[] = {"%7B%7Bcurrent_version%7D%7D", "%7B%7Btarget%7D%7D",
                                                  "%7B%7Barch%7D%7D", "%7B%7Bbundle_type%7D%7D"};
  static constexpr std::string_view kPlain[] = {"{{current_version}}", "{{target}}", "{{arch}}", "{{bundle_type}}"};
  for (std::size_t i = 0; i < 4; ++i) replace_all(text, kEncoded[i], values[i]);
  for (std::size_t i = 0; i < 4; ++i) replace_all(text, kPlain[i], values[i]);
  return text;
}

Result<std::optional<AvailableUpdate>> check_for_update(const UpdateChecker& checker) {
  const std::vector<http::Header> headers = {{"Accept", "application/json"}};

  std::optional<ReleaseManifest> manifest;
  nlohmann::json manifest_json;
  // The last transport or manifest failure. An unsuccessful status leaves it as it is, so the
  // final error may come from an earlier endpoint than the last one tried.
  std::optional<std::string> remembered;
  for (const url::Url& endpoint : checker.endpoints) {
    // The expanded text is parsed again, as a filled-in value could make it invalid. Such a
    // failure ends the check without trying the remaining endpoints.
    const url::Url request_url = QUILLO_TRY(url::parse_url(expand_endpoint(endpoint, checker)));
    debug("checking for updates " + url::without_credentials(request_url.href()));

    http::ClientOptions options;
    options.timeout = checker.request_timeout.value_or(std::chrono::milliseconds(0));
    options.user_agent = kUpdaterUserAgent;
    options.max_body_bytes = checker.max_manifest_bytes;
    options.https_only = true;  // redirects included
    options.ca_file = checker.ca_file;
    auto client = http::Client::create(options);
    if (!client) return fail(client.error().text());

    auto response = client->get({.url = request_url.href(), .headers = headers, .read_error_body = false});
    if (!response) {
      // A body that broke off or grew too large ends the whole check.
      if (response.error().kind == http::ErrorKind::Body) return fail(response.error().text());
      error("failed to check for updates: " + response.error().text());
      remembered = response.error().text();
      continue;
    }
    if (response->status < 200 || response->status > 299) {
      error("update endpoint did not respond with a successful status code");
      continue;
    }
    // A 204 is a definite "no update": it ends the check at once, even when an earlier endpoint
    // failed or later ones have not been asked.
    if (response->status == 204) {
      debug("update endpoint returned 204 No Content");
      return std::nullopt;
    }
    auto parsed = parse_json_strict(response->body);
    // A body that is not valid JSON ends the check, whereas valid JSON that is no proper manifest,
    // handled below, only moves on to the next endpoint.
    if (!parsed) return fail("error decoding response body: " + parsed.error());
    debug("update response: " + response_text(parsed->value));
    auto read = read_release_manifest(parsed->value, parsed->duplicates);
    if (!read) {
      error("failed to deserialize update response: " + read.error());
      remembered = read.error();
      continue;
    }
    debug("parsed release response " + describe_manifest(*read));
    // A good manifest clears the failures of earlier endpoints; otherwise the test after the loop
    // would still report them.
    remembered.reset();
    manifest = std::move(*read);
    manifest_json = std::move(parsed->value);
    break;
  }
  if (remembered) return fail(*remembered);
  // Reached when every endpoint answered with an unsuccessful status, which leaves no remembered
  // text to report.
  if (!manifest) return fail("Could not fetch a valid release JSON from the remote");

  const bool newer = compare_versions(manifest->version, checker.current_version) > 0;

  std::vector<std::string> keys;
  // The key naming the package kind comes first, so "windows-x86_64-nsis" wins over the general
  // "windows-x86_64" when the manifest has both.
  if (checker.package_kind) keys.push_back(checker.target + "-" + checker.arch + "-" + kind_name(checker.package_kind));
  keys.push_back(checker.target + "-" + checker.arch);
  const ReleaseManifestPlatform* chosen = nullptr;
  // Holds the package built from the top-level fields, so that the chosen pointer stays valid
  // after the loop.
  std::optional<ReleaseManifestPlatform> single;
  for (const std::string& key : keys) {
    debug("Searching for updater target '" + key + "' in release data");
    if (!manifest->platforms) {
      // Both dereferences rely on read_release_manifest, which rejects a manifest without
      // platforms unless url and signature are set.
      single = ReleaseManifestPlatform{*manifest->url, *manifest->signature};
      chosen = &*single;
      break;
    }
    if (const auto it = manifest->platforms->find(key); it != manifest->platforms->end()) {
      chosen = &it->second;
      break;
    }
  }
  if (!chosen)
    return fail("None of the fallback platforms `" + platform_keys_text(keys) +
                "` were found in the response `platforms` object");
  // Tested only after the package lookup, so a manifest lacking this platform is an error even
  // when its version is not newer. With 1.2.0 installed and 1.2.0 offered, a matching entry gives
  // nothing and a missing one gives the failure above.
  if (!newer) return std::nullopt;

  // The timeout of the check is not passed on: request_timeout starts unset, and download_update
  // uses whatever the caller puts there. The settings travel along because install_update reads
  // the install mode and arguments from them.
  AvailableUpdate update{
      .version = manifest->version.to_string(),
      .current_version = checker.current_version.to_string(),
      .notes = manifest->notes,
      .pub_date = manifest->pub_date,
      .download_url = chosen->url,
      .signature = chosen->signature,
      .target = checker.target,
      .manifest_json = std::move(manifest_json),
      .request_timeout = std::nullopt,
      .settings = checker.settings,
  };
  return update;
}

}  // namespace quillo::desktop_updater
