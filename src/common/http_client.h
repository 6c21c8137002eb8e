#pragma once
// A small blocking HTTP client over libcurl for the shell's downloads. Only http
// and https are ever spoken, redirects included; every exchange is bounded in
// time and in body size; TLS peers and host names are always verified.
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/address_filter.h"

namespace quillo::http {

struct Header {
  std::string name;
  std::string value;
};

struct ClientOptions {
  std::chrono::milliseconds timeout{30'000};  // the whole exchange, body included
  long max_redirects = 10;
  std::size_t max_body_bytes = std::size_t{20} << 20;
  std::string user_agent;  // empty: no User-Agent header
  // When set, `timeout` bounds the exchange up to the final response's headers and
  // this bounds the body read after them, each on its own.
  std::optional<std::chrono::milliseconds> body_timeout;
  // A body longer than max_body_bytes is cut there and the response kept
  // (Response::truncated) instead of failing; the rest is never read.
  bool truncate_body = false;
  // Only https is spoken, redirects included (update manifests and packages).
  bool https_only = false;
  // Ends an exchange when no byte of the response has arrived for this long, from
  // the start of the request on; 0: no such bound. Checked about once a second.
  std::chrono::milliseconds stall_timeout{0};
  // Ends an exchange whose rate stays below min_bytes_per_second for a whole
  // min_speed_window (whole seconds), so a trickle cannot hold it open for ever;
  // 0: no floor.
  std::size_t min_bytes_per_second = 0;
  std::chrono::seconds min_speed_window{0};
  // A PEM file whose certificates are the only authorities trusted, in place of the
  // system's (the tests' own authority: a connection then parses one certificate, not
  // the system's hundreds). Peer and host-name verification stay on.
  std::string ca_file;
  // The peers a connection may be made to, checked on each resolved address before
  // connecting (redirects included); a filtered client never goes through a proxy,
  // so the check sees the real peer.
  net::PeerFilter peers = net::PeerFilter::Any;
};

struct GetRequest {
  std::string url;
  std::vector<Header> headers;  // sent besides curl's own "Accept: */*"
  // When false, a final response outside 200-299 is returned without its body.
  bool read_error_body = true;
};

struct Response {
  long status = 0;
  std::vector<Header> headers;  // of the final response, in arrival order
  std::string body;
  std::string final_url;
  bool truncated = false;  // the body was cut at max_body_bytes
  // The first value of a header, its name compared without regard to case.
  std::optional<std::string_view> header(std::string_view name) const;
};

// Address: every address of the host was refused by ClientOptions::peers.
enum class ErrorKind { Builder, Request, Redirect, Body, Address };

struct Error {
  ErrorKind kind = ErrorKind::Request;
  std::string url;     // the requested address; empty when the error has none
  std::string detail;  // curl's text, or why the request was refused
  // The final response's status and address when its headers had arrived (a body
  // that failed); 0 and empty otherwise.
  long status = 0;
  std::string final_url;
  // e.g. "error sending request for url (http://h/a.png): Timeout was reached"; the
  // address is quoted without its user name and password.
  std::string text() const;
};

// One connection handle; use it from one thread at a time.
class Client {
 public:
  static std::expected<Client, Error> create(ClientOptions options);
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  std::expected<Response, Error> get(const GetRequest& request);

  // The body of a successful (2xx) final response, piece by piece as it arrives;
  // `head` carries the final response's status and headers. Returning false ends
  // the exchange with a Body error; an exception ends it and is rethrown.
  using PieceHandler = std::function<bool(const Response& head, std::string_view piece)>;
  // Like get(), but the body of a 2xx response goes to `on_piece` instead of the
  // returned Response (whose body stays empty); max_body_bytes bounds the pieces'
  // total. Other statuses are returned without their body.
  std::expected<Response, Error> get_streaming(const GetRequest& request, const PieceHandler& on_piece);

 private:
  struct Handle;
  explicit Client(std::unique_ptr<Handle> handle);
  std::expected<Response, Error> perform(const GetRequest& request, const PieceHandler* on_piece);
  std::unique_ptr<Handle> handle_;
};

// A 2xx status.
inline bool is_success(long status) { return status >= 200 && status <= 299; }

// "404 Not Found"; "599 <unknown status code>" for a code without a standard phrase.
std::string status_text(long status);

}  // namespace quillo::http
