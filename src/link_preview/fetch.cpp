#include "link_preview/fetch.h"

#include <optional>
#include <string>

#include "common/http_client.h"
#include "common/text.h"
#include "link_preview/fallback.h"
#include "link_preview/page_preview.h"

namespace quillo::link_preview {
namespace {

// Sent with every request, in this order; they replace curl's own Accept.
const std::vector<http::Header>& request_headers() {
  static const std::vector<http::Header> headers = {
      {"user-agent",
       "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
       "Version/17.0 Mobile/15E148 Safari/604.1"},
      {"accept", "text/html,application/xhtml+xml"},
      {"accept-language", "zh-CN,zh;q=0.9,en;q=0.6"},
      {"cache-control", "no-cache"},
  };
  return headers;
}

std::optional<url::Url> parse_candidate(std::string_view text) {
  auto parsed = url::parse_url(text);
  if (!parsed) return std::nullopt;
  if (parsed->path().empty()) parsed->set_path("/");
  return std::move(*parsed);
}

// `text` with the first occurrence of `from` (case as written) replaced by `to`.
std::string replace_first(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  if (const auto at = out.find(from); at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

// The address that answered, as the URL parser writes it; the candidate when the
// client's text does not parse.
url::Url answered_url(const std::string& final_url, const url::Url& candidate) {
  if (final_url.empty() || final_url == candidate.href()) return candidate;
  auto parsed = url::parse_url(final_url);
  return parsed ? std::move(*parsed) : candidate;
}

}  // namespace

Result<std::vector<url::Url>> preview_candidates(std::string_view input) {
  const std::string_view text = trim_text(input);
  if (text.empty()) return fail("invalid url");
  std::vector<url::Url> candidates;
  if (auto first = parse_candidate(text)) {
    const std::string scheme(first->scheme());
    candidates.push_back(std::move(*first));
    std::optional<std::string> other;
    if (scheme == "https") other = replace_first(text, "https://", "http://");
    if (scheme == "http") other = replace_first(text, "http://", "https://");
    if (other)
      if (auto alternative = parse_candidate(*other)) candidates.push_back(std::move(*alternative));
    return candidates;
  }
  for (const std::string_view templ : {"https://", "http://"})
    if (auto candidate = parse_candidate(std::string(templ) + std::string(text)))
      candidates.push_back(std::move(*candidate));
  if (candidates.empty()) return fail("invalid url");
  return candidates;
}

Result<UrlPreviewMeta> fetch_preview_meta_blocking(std::string_view url, const PreviewFetchLimits& limits) {
  const std::string_view input = trim_text(url);
  const std::vector<url::Url> candidates = QUILLO_TRY(preview_candidates(input));
  // The body is cut at the searched length: a page larger than that (or endless)
  // costs neither memory nor the rest of the time limit.
  auto client = http::Client::create({.timeout = limits.timeout,
                                      .max_redirects = limits.max_redirects,
                                      .max_body_bytes = limits.page_bytes,
                                      .body_timeout = limits.timeout,
                                      .truncate_body = true,
                                      .peers = limits.peers});
  if (!client) return fail("builder error");

  url::Url page_url = candidates.front();
  std::string page_text;
  for (const url::Url& candidate : candidates) {
    auto response = client->get({.url = candidate.href(), .headers = request_headers(), .read_error_body = false});
    if (!response) {
      // A body that failed after a success status still moved the page address.
      const http::Error& error = response.error();
      if (error.kind == http::ErrorKind::Address) return fail(error.text());
      if (error.kind == http::ErrorKind::Body && http::is_success(error.status))
        page_url = answered_url(error.final_url, candidate);
      continue;
    }
    if (!http::is_success(response->status)) continue;
    page_url = answered_url(response->final_url, candidate);
    page_text = lossy_utf8(std::string_view(response->body).substr(0, limits.page_bytes));
    if (!trim_text(page_text).empty()) break;
  }
  if (trim_text(page_text).empty()) return fallback_preview_meta(page_url);
  return preview_meta_from_page(page_text, page_url, input);
}

}  // namespace quillo::link_preview
