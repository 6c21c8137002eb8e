/*
 * Fetches an update's package into memory while reporting progress. download_update sets up a
 * client from the update and the limits, then streams the body through a callback that reads the
 * announced length once, checks each piece against it, reports the piece and appends it. The
 * finish callback runs only after a successful response.
 */
#include "desktop_updater/download.h"

#include <algorithm>

namespace quillo::desktop_updater {

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
  if (!std::all_of(value.begin(), value.end(), [](char c) { return (c >= 0x20 && c <= 0x7E) || c == '\t'; }))
    return std::nullopt;
  // One sign is dropped, so "+12" gives 12. "++12" then fails the digit test, and a lone "+" is
  // caught as empty.
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t length = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the sum cannot wrap. For 18446744073709551615 the last step
    // compares 1844674407370955161 with the same number and passes; a final 6 lowers the bound to
    // 1844674407370955160 and gives nothing.
    if (length > (UINT64_MAX - digit) / 10) return std::nullopt;
    length = length * 10 + digit;
  }
  return length;
}

Result<std::string> download_update(const AvailableUpdate& update, const DownloadLimits& limits,
                                    const ChunkCallback& on_chunk, const FinishCallback& on_finish) {
  const std::vector<http::Header> headers = {{"Accept", "application/octet-stream"}};

  http::ClientOptions options;
  options.timeout = update.request_timeout.value_or(std::chrono::milliseconds(0));
  options.user_agent = kUpdaterUserAgent;
  options.https_only = true;  // redirects included
  options.stall_timeout = limits.stall_timeout;
  options.min_bytes_per_second = limits.min_bytes_per_second;
  options.min_speed_window = limits.min_speed_window;
  options.max_body_bytes = limits.max_bytes;
  options.ca_file = limits.ca_file;
  auto client = http::Client::create(options);
  if (!client) return fail(client.error().text());

  bool started = false;
  std::optional<std::uint64_t> content_length;
  std::string package;  // grows as pieces arrive; the announced length reserves nothing
  // Carries the callback's own reason out of the stream, since returning false says only that it
  // stopped.
  std::optional<std::string> refused;
  const auto response = client->get_streaming({.url = update.download_url.href(), .headers = headers},
                                              [&](const http::Response& head, std::string_view piece) {
                                                if (!started) {
                                                  started = true;
                                                  // A missing or unreadable header leaves the length
                                                  // empty. Progress is then reported without a total,
                                                  // and only the client's own limits bound the body.
                                                  if (const auto announced = head.header("Content-Length"))
                                                    content_length = parse_content_length(*announced);
                                                }
                                                // Never more than the server announced.
                                                if (content_length && package.size() + piece.size() > *content_length) {
                                                  // With 1000 bytes announced and 900 held, a piece of
                                                  // 200 is refused before it is reported or stored.
                                                  refused = "the body is longer than its Content-Length";
                                                  return false;
                                                }
                                                on_chunk(piece.size(), content_length);
                                                package.append(piece);
                                                return true;
                                              });
  if (!response) {
    if (response.error().kind != http::ErrorKind::Body) return fail(response.error().text());
    // The callback's reason goes first; without one, the client's detail explains the broken body.
    return fail("error decoding response body: " + refused.value_or(response.error().detail));
  }
  if (response->status < 200 || response->status > 299)
    return fail("`Download request failed with status: " + http::status_text(response->status) + "`");
  // Each failure above returns earlier, so a caller must not wait for this call to learn that a
  // download has ended.
  on_finish();
  return package;
}

}  // namespace quillo::desktop_updater
