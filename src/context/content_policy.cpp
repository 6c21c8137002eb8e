/*
 * Decides whether pages may reach loopback servers and, if so, widens their content security
 * policy. The runtime configuration is decoded from its hex payload and its addresses are
 * examined; a single loopback address is enough to admit. That verdict is later handed in with
 * each page, whose policy meta tag is rewritten in place. A payload or configuration that cannot
 * be read leads to refusal, and a page without a recognisable policy tag comes back unchanged.
 */
#include "context/content_policy.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/address_filter.h"
#include "common/url.h"
#include "context/app_context.h"

namespace quillo::context {
namespace {

constexpr std::uint32_t kSeed = 0x5a17c0de;

// Each byte's key depends only on its index (see runtimeSecret.js).
std::uint8_t key_byte(std::size_t index) {
  std::uint32_t x = kSeed ^ static_cast<std::uint32_t>((index + 1) * 0x9e3779b9u);
  // Zero would stay zero through every xorshift round, so the seed takes its place.
  if (x == 0) x = kSeed;
  for (int round = 0; round < 3; ++round) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
  }
  return static_cast<std::uint8_t>((x >> 24) ^ (x & 0xff));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts the name "localhost", names below it and loopback addresses. The dot in ".localhost"
// keeps a name such as "notlocalhost" from matching.
bool loopback_host(std::string_view address) {
  auto parsed = url::parse_url(address);
  if (!parsed || !parsed->host()) return false;
  std::string_view host = *parsed->host();
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  // URL hosts carry IPv6 addresses in brackets, so "[::1]" is classified as "::1".
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  return net::classify_address_text(host) == net::AddressKind::Loopback;
}

constexpr std::string_view kLoopbackFetch = " http://127.0.0.1:* http://localhost:*";
constexpr std::string_view kLoopbackConnect =
    " http://127.0.0.1:* ws://127.0.0.1:* http://localhost:* ws://localhost:*";

// Returns what to append to one directive, or nothing if it is not one of the four listed. The
// constants start with a space so that they can follow the last source directly.
std::string_view loopback_sources_of(std::string_view directive) {
  const auto start = directive.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  directive.remove_prefix(start);
  const std::string_view name = directive.substr(0, directive.find_first_of(" \t\r\n"));
  if (name == "img-src" || name == "media-src" || name == "frame-src") return kLoopbackFetch;
  if (name == "connect-src") return kLoopbackConnect;
  return {};
}

}  // namespace

// The payload is hex written back to front, each byte XORed with the key byte of its index. "2b1a"
// is read as "a1b2", giving bytes 0xa1 and 0xb2 before the XOR. An empty or blank payload succeeds
// with an empty text, while an odd length or a non-hex character is an error.
Result<std::string> decode_runtime_payload(std::string_view payload) {
  const auto first = payload.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::string();
  // Trimming comes first: a trailing newline would upset the length check and, after the reversal,
  // land in front.
  payload = payload.substr(first, payload.find_last_not_of(" \t\r\n") + 1 - first);
  if (payload.size() % 2 != 0) return fail("invalid runtime secret payload");
  std::string hex(payload.rbegin(), payload.rend());
  std::string text(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = hex_value(hex[2 * i]);
    const int low = hex_value(hex[2 * i + 1]);
    if (high < 0 || low < 0) return fail("invalid runtime secret payload");
    text[i] = static_cast<char>(static_cast<std::uint8_t>(high * 16 + low) ^ key_byte(i));
  }
  return text;
}

LoopbackSources loopback_sources_for(std::string_view runtime_config_json) {
  const nlohmann::json config = nlohmann::json::parse(runtime_config_json, nullptr, false);
  // Parsing does not throw; bad or empty text gives a discarded value, which is not an object and
  // so ends here too.
  if (!config.is_object()) return LoopbackSources::Refused;
  std::vector<std::string> lines;
  if (auto bases = config.find("baseUrls"); bases != config.end() && bases->is_array())
    for (const auto& base : *bases)
      if (base.is_string()) lines.push_back(base.get<std::string>());
  if (auto socket = config.find("imSocketUrl"); socket != config.end() && socket->is_string())
    lines.push_back(socket->get<std::string>());
  const bool any = std::ranges::any_of(lines, [](const std::string& line) { return loopback_host(line); });
  return any ? LoopbackSources::Admitted : LoopbackSources::Refused;
}

LoopbackSources build_loopback_sources() {
  auto json = decode_runtime_payload(build_settings().runtime_config_payload);
  return json ? loopback_sources_for(*json) : LoopbackSources::Refused;
}

std::string admit_loopback(std::string_view policy) {
  std::string out;
  std::size_t at = 0;
  // The bound is inclusive so that the text after the last ';' is handled too, even when empty.
  // The final round sets the position to size + 1, which ends the loop.
  while (at <= policy.size()) {
    const auto semicolon = std::min(policy.find(';', at), policy.size());
    std::string_view directive = policy.substr(at, semicolon - at);
    const std::string_view sources = loopback_sources_of(directive);
    // Added after the directive's last source, before any space that ends it.
    const auto last = directive.find_last_not_of(" \t\r\n");
    const std::size_t body = last == std::string_view::npos ? 0 : last + 1;
    out += directive.substr(0, body);
    out += sources;
    out += directive.substr(body);
    // Only separators that were present are written back, so a policy without a final ';' does not
    // gain one.
    if (semicolon < policy.size()) out += ';';
    at = semicolon + 1;
  }
  return out;
}

std::string apply_content_policy(std::string html, LoopbackSources loopback) {
  if (loopback != LoopbackSources::Admitted) return html;
  const auto marker = html.find("http-equiv=\"Content-Security-Policy\"");
  if (marker == std::string::npos) return html;
  // Searches back to the tag's start, so the content attribute is found whether it stands before
  // or after http-equiv.
  const auto tag = html.rfind("<meta", marker);
  const auto tag_end = html.find('>', marker);
  if (tag == std::string::npos || tag_end == std::string::npos) return html;
  const std::string_view attribute = "content=\"";
  const auto content = html.find(attribute, tag);
  // A match beyond the tag's end belongs to another element and must not be altered.
  if (content == std::string::npos || content > tag_end) return html;
  const auto value = content + attribute.size();
  const auto value_end = html.find('"', value);
  if (value_end == std::string::npos || value_end > tag_end) return html;
  // The new policy is built as a separate string before replace runs, so the view into the page is
  // no longer needed once the page changes.
  html.replace(value, value_end - value, admit_loopback(std::string_view(html).substr(value, value_end - value)));
  return html;
}

}  // namespace quillo::context
