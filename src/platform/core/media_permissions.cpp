/*
 * Keeps the allow and deny decisions for microphone and camera, and reduces URLs to origins.
 * Decisions sit in one map keyed by origin text and kind, and a missing entry means undecided. The
 * store compares origins as exact text and does not normalise them, so callers must use the same
 * spelling throughout, such as the one url_origin produces. Each store method holds the mutex for
 * its whole run.
 */
#include "platform/core/media_permissions.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "common/text.h"

namespace quillo::platform {

std::optional<MediaDecision> MediaPermissionStore::decision(std::string_view origin, MediaKind kind) const {
  std::lock_guard lock(mutex_);
  auto found = decisions_.find({std::string(origin), kind});
  if (found == decisions_.end()) return std::nullopt;
  return found->second;
}

void MediaPermissionStore::record(std::string_view origin, MediaKind kind, MediaDecision decision) {
  std::lock_guard lock(mutex_);
  decisions_[{std::string(origin), kind}] = decision;
}

void MediaPermissionStore::reset(std::string_view origin, MediaKind kind) {
  std::lock_guard lock(mutex_);
  decisions_.erase({std::string(origin), kind});
}

// Checks all requested kinds before recording any, under one lock, so a refusal leaves the map
// unchanged: with the camera denied and the microphone undecided, asking for both returns false
// and the microphone stays undecided. Asking for neither returns true and records nothing.
bool MediaPermissionStore::answer_capture_request(std::string_view origin, bool audio, bool video) {
  std::lock_guard lock(mutex_);
  std::pair<std::string, MediaKind> keys[2];
  std::size_t count = 0;
  if (audio) keys[count++] = {std::string(origin), MediaKind::Microphone};
  if (video) keys[count++] = {std::string(origin), MediaKind::Camera};
  for (std::size_t i = 0; i < count; ++i) {
    auto found = decisions_.find(keys[i]);
    if (found != decisions_.end() && found->second == MediaDecision::Deny) return false;
  }
  // The default state asks the user. This shell shows no prompt of its own and the
  // page asks only on the user's action, so the request goes through as a granted
  // prompt would, and is remembered as one.
  for (std::size_t i = 0; i < count; ++i) decisions_.try_emplace(keys[i], MediaDecision::Allow);
  return true;
}

MediaPermissionStore& media_permissions() {
  static MediaPermissionStore store;
  return store;
}

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

bool is_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

std::optional<int> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> url_origin(std::string_view url) {
  url = trim_text(url);
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string scheme = lowered(url.substr(0, colon));
  if (!is_scheme(scheme) || url.substr(colon + 1, 2) != "//") return std::nullopt;

  // "file" has no default port, so it is named here to share the web schemes' rules: a backslash
  // ends the authority and the host is lowered. Other schemes keep their host's case.
  const bool web_scheme = default_port(scheme).has_value() || scheme == "file";
  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of(web_scheme ? "/?#\\" : "/?#"));
  // Searches for the last '@', so one inside the user info does not end up in the host.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  // A bracketed IPv6 host contains colons itself, so the port is looked for only after the closing
  // bracket; anything else there is rejected.
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
    if (!rest.empty()) port = rest.substr(1);
  } else if (const std::size_t sep = authority.find(':'); sep != std::string_view::npos) {
    host = authority.substr(0, sep);
    port = authority.substr(sep + 1);
  }
  host = trim_text(host);
  if (host.empty()) return std::nullopt;

  std::string origin = scheme + "://" + (web_scheme ? lowered(host) : std::string(host));
  if (!port.empty()) {
    // from_chars would accept a leading minus, so only digits may reach it; overflow is caught by
    // its error code below.
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (error != std::errc() || end != port.data() + port.size() || number > 65535) return std::nullopt;
    // Compares numbers, so "0443" is also dropped for https. A scheme without a default yields an
    // empty optional, which differs from every number, so its port is kept.
    if (number != default_port(scheme)) origin += ":" + std::to_string(number);
  }
  return origin;
}

}  // namespace quillo::platform
