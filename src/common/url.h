#pragma once
// A WHATWG URL parser and serialiser: the one way the shell reads web addresses
// (link previews, the updater). Special schemes, IDNA hosts through libidn2,
// IPv4 and IPv6 hosts, default ports, dot segments, the percent-encode sets and
// resolution against a base. Errors carry the parser's own texts, e.g.
// "relative URL without a base", "empty host", "invalid port number",
// "invalid IPv4 address", "invalid IPv6 address", "invalid domain character",
// "invalid international domain name", "URLs more than 4 GB are not supported",
// "relative URL with a cannot-be-a-base base" (a relative reference against an
// opaque-path base such as "mailto:x").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillo::url {

struct UrlParser;

class Url {
 public:
  // The whole serialisation ("https://example.com/a?b#c").
  const std::string& href() const { return href_; }
  // Lower-case scheme without the ':'.
  std::string_view scheme() const;
  std::string_view username() const;
  std::string_view password() const;
  // The serialised host ("example.com", "127.0.0.1", "[::1]"); nullopt when the URL
  // has no host, "" for an empty host (e.g. "file:///x").
  std::optional<std::string_view> host() const;
  // The explicit port; nullopt when absent or equal to the scheme's default.
  std::optional<std::uint16_t> port() const;
  // The explicit port, else the scheme's default (http 80, https 443, ...).
  std::optional<std::uint16_t> port_or_known_default() const;
  // The serialised path ("/a/b", or the opaque path of "mailto:x").
  std::string_view path() const;
  // Without the leading '?' / '#'; nullopt when absent.
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;
  bool has_opaque_path() const;
  bool is_special() const;

  // Replaces the path as the URL Standard's pathname setter does (no-op for an
  // opaque path).
  void set_path(std::string_view path);
  // Replaces (text without '?' / '#', percent-encoded as the parser would; an empty
  // text leaves a bare '?' / '#') or, with nullopt, removes the query / fragment.
  void set_query(std::optional<std::string_view> query);
  void set_fragment(std::optional<std::string_view> fragment);

  bool operator==(const Url& other) const { return href_ == other.href_; }

 private:
  friend struct UrlParser;
  // Writes href_ from the components and records where the path lies in it.
  void serialise();

  std::string href_;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;  // serialised
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;  // segments, unless the path is opaque
  std::string opaque_path_;
  bool opaque_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  std::uint32_t path_start_ = 0;  // the path's span in href_
  std::uint32_t path_end_ = 0;
};

// Parses an absolute URL (no base).
Result<Url> parse_url(std::string_view input);
// Resolves a reference against a base URL; an absolute reference gives itself.
Result<Url> join_url(const Url& base, std::string_view input);
// The URL Standard's basic URL parser, with an optional base.
Result<Url> parse_url_with_base(std::string_view input, const Url* base);

// Bytes in, bytes out: each "%" followed by two hex digits becomes that byte; any
// other "%" stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace quillo::url
