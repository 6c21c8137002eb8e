/*
 * Runs blocking HTTP GET requests on a curl handle that a client keeps and reuses, with limits on
 * time, size, redirects and peers. Creating a client fixes the options on the handle; each request
 * then points curl's callbacks at a Transfer on its own stack. The callbacks collect headers and
 * body, and when they abort a transfer they leave a flag saying why. After curl returns, perform
 * reads those flags together with curl's result code to tell a usable response from an error and
 * to choose the error's kind.
 */
#include "common/http_client.h"

#include <curl/curl.h>

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <mutex>
#include <utility>

#include "common/text.h"
#include "common/url.h"

namespace quillo::http {
namespace {

constexpr const char* kAllowedProtocols = "http,https";
constexpr const char* kHttpsOnly = "https";
using Clock = std::chrono::steady_clock;

std::string_view trim_ows(std::string_view text) {
  // The line end counts as blank too, because curl hands over header lines with it; the line that
  // closes a header block thus trims to nothing.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Refuses every scheme but http and https before curl sees the address, so the
// caller learns why; curl's own protocol lists stay as the second fence.
std::optional<std::string> scheme_refusal(std::string_view url, bool https_only) {
  // "example.com/x" has no colon and is reported as relative; "localhost:8080" reads as a
  // well-formed scheme "localhost" and is refused as not allowed.
  const auto colon = url.find(':');
  const std::string_view scheme = colon == std::string_view::npos ? std::string_view{} : url.substr(0, colon);
  const bool well_formed = !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                           std::all_of(scheme.begin(), scheme.end(), [](char c) {
                             return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                           });
  if (!well_formed) return "relative URL without a base";
  const bool http = equals_ignoring_ascii_case(scheme, "http");
  if ((!http || https_only) && !equals_ignoring_ascii_case(scheme, "https")) return "URL scheme is not allowed";
  return std::nullopt;
}

void global_init() {
  // curl_global_init has to run before the first handle is made; call_once also makes clients
  // created at the same time on other threads wait for it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state of one request, shared by the callbacks and perform. It must outlive
// curl_easy_perform. perform fills the first four fields by position, so their order matters.
struct Transfer {
  CURL* curl = nullptr;
  const ClientOptions* options = nullptr;
  bool read_error_body = true;
  Response* response = nullptr;
  // Belongs to the header block being read and is reset at each status line.
  bool block_has_location = false;
  bool redirected = false;
  // Marks the end of the last response's headers. It separates failures of the request from
  // failures of the body and switches on_progress to the body limit.
  bool final_headers = false;
  bool stopped_for_status = false;
  bool too_large = false;
  bool timed_out = false;  // a phase limit of options->body_timeout ran out
  Clock::time_point started{};
  Clock::time_point headers_at{};  // when the final response's headers ended
  // Streaming: the receiver of the body's pieces and what it has taken so far.
  const Client::PieceHandler* on_piece = nullptr;
  // Streamed pieces are not kept in the response, so the size limit needs its own count.
  std::size_t streamed = 0;
  bool receiver_stopped = false;
  std::exception_ptr receiver_failure;
  // The stall bound: when a byte of the response last arrived.
  Clock::time_point last_progress = Clock::now();
  bool stalled = false;
  // Why the peer filter refused the first address it refused.
  std::optional<std::string> refused_peer;
};

// Gives 0 as long as no response has arrived.
long response_code(CURL* curl) {
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

// curl calls this once per header line, the status line and the closing blank line included.
// Returning anything but the length aborts the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  t.last_progress = Clock::now();
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {  // a new response begins (interim, redirect or final)
    // Headers of an interim answer or a redirect are dropped, so the caller sees those of the last
    // response alone.
    t.response->headers.clear();
    t.block_has_location = false;
    return length;
  }
  if (trim_ows(line).empty()) {
    const long code = response_code(t.curl);
    // After a 1xx answer the real response still follows.
    if (code < 200) return length;
    // A 3xx answer is a step on the way only if it names a location and redirects are followed. A
    // 304 without one, or a 302 with max_redirects at 0, is the final response.
    if (code >= 300 && code <= 399 && t.block_has_location && t.options->max_redirects != 0) {
      t.redirected = true;
      return length;
    }
    t.final_headers = true;
    t.headers_at = Clock::now();
    t.response->status = code;
    // With read_error_body off, an error status is the whole answer; perform turns this abort back
    // into a response.
    if (!t.read_error_body && !is_success(code)) {
      t.stopped_for_status = true;
      return 0;  // aborts the transfer before the body
    }
    return length;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  Header header{std::string(trim_ows(line.substr(0, colon))), std::string(trim_ows(line.substr(colon + 1)))};
  if (equals_ignoring_ascii_case(header.name, "location")) t.block_has_location = true;
  t.response->headers.push_back(std::move(header));
  return length;
}

// Takes the body piece by piece as curl delivers it. Each refusal sets a flag first, since curl
// itself reports just a write error for all of them.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  t.last_progress = Clock::now();
  if (!t.read_error_body && !is_success(response_code(t.curl))) {
    t.stopped_for_status = true;
    return CURL_WRITEFUNC_ERROR;
  }
  const std::size_t held = t.on_piece ? t.streamed : t.response->body.size();
  // A body of exactly the limit passes. With a limit of 10, 8 bytes held and a piece of 5,
  // truncation appends 2 and stops. What is held never exceeds the limit, so the subtraction below
  // cannot wrap.
  if (held + length > t.options->max_body_bytes) {
    // A streamed body is not truncated: going over the limit is an error there, even with
    // truncate_body set.
    if (t.options->truncate_body && !t.on_piece) {
      t.response->body.append(data, t.options->max_body_bytes - held);
      t.response->truncated = true;
    } else {
      t.too_large = true;
    }
    return CURL_WRITEFUNC_ERROR;
  }
  if (!t.on_piece) {
    t.response->body.append(data, length);
    return length;
  }
  t.streamed += length;
  // An exception from the receiver must not unwind through curl's C frames, so it is caught here
  // and carried in the transfer.
  try {
    if ((*t.on_piece)(*t.response, std::string_view(data, length))) return length;
    t.receiver_stopped = true;
  } catch (...) {
    t.receiver_failure = std::current_exception();  // rethrown once curl has let go
  }
  return CURL_WRITEFUNC_ERROR;
}

// Stands in for curl's own socket creation on filtered clients: an address the
// filter refuses gets no socket, so not a byte goes to it.
curl_socket_t open_filtered_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto& t = *static_cast<Transfer*>(user);
  // This is the resolved address of the connection about to be made, so connections opened for a
  // redirect are judged as well.
  const net::AddressKind kind = net::classify_address(&address->addr);
  if (!net::peer_allowed(t.options->peers, kind)) {
    // Only the first refusal is kept, as a host may resolve to several addresses and curl may try
    // the next one.
    if (!t.refused_peer)
      t.refused_peer = net::address_text(&address->addr) + " is not a public address (" +
                       std::string(net::address_kind_name(kind)) + ")";
    return CURL_SOCKET_BAD;
  }
  // SOCK_CLOEXEC keeps the socket from being inherited by programs this process starts.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// These two decide both whether create installs the progress callback and which limits it applies.
// on_progress reads body_timeout only behind the first, as the optional may be empty.
bool has_phase_limits(const ClientOptions& o) { return o.body_timeout.has_value(); }
bool has_stall_bound(const ClientOptions& o) { return o.stall_timeout.count() > 0; }

// The two phase limits (curl's own timeout stays as the fence over their sum; a
// `timeout` of 0 leaves the headers unbounded) and the bound on time without a
// byte; returning non-zero aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  const auto now = Clock::now();
  // With a timeout of 5 s and a body_timeout of 60 s, the headers, redirects included, have 5 s
  // from the start and the body 60 s from headers_at, while curl's own limit stands at 65 s.
  // Without body_timeout, curl's limit alone applies.
  if (has_phase_limits(*t.options)) {
    if (t.final_headers)
      t.timed_out = now - t.headers_at > *t.options->body_timeout;
    else
      t.timed_out = t.options->timeout.count() > 0 && now - t.started > t.options->timeout;
    if (t.timed_out) return 1;
  }
  // The clock starts with the transfer, so time spent on resolving and connecting counts as time
  // without a byte.
  if (has_stall_bound(*t.options) && now - t.last_progress > t.options->stall_timeout) {
    t.stalled = true;
    return 1;
  }
  return 0;
}

std::string too_large_text(std::size_t limit) {
  return "response body is larger than " + std::to_string(limit) + " bytes";
}

}  // namespace

// Lives on the heap because curl keeps the address of error_buffer: moving a Client moves the
// pointer and leaves the buffer where it is.
struct Client::Handle {
  CURL* curl = nullptr;
  ClientOptions options;
  char error_buffer[CURL_ERROR_SIZE] = {};
  ~Handle() {
    // Also runs when create gives up after the handle was made.
    if (curl) curl_easy_cleanup(curl);
  }
};

std::optional<std::string_view> Response::header(std::string_view name) const {
  // The first header of that name wins. The view points into this response and is valid only while
  // its headers are left alone.
  for (const auto& h : headers)
    if (equals_ignoring_ascii_case(h.name, name)) return std::string_view(h.value);
  return std::nullopt;
}

std::string Error::text() const {
  // Indexed by the numeric value of the kind, so the order must follow ErrorKind; a new kind needs
  // its text here.
  static constexpr const char* kinds[] = {"builder error", "error sending request", "error following redirect",
                                          "request or response body error", "address not allowed"};
  std::string text = kinds[static_cast<int>(kind)];
  // The address goes through without_credentials first, as this text may end up in logs or on
  // screen.
  if (!url.empty()) text += " for url (" + url::without_credentials(url) + ")";
  if (!detail.empty()) text += ": " + detail;
  return text;
}

// The constructors and the destructor are defined here because unique_ptr needs the complete
// Handle to delete it.
Client::Client(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

std::expected<Client, Error> Client::create(ClientOptions options) {
  global_init();
  auto handle = std::make_unique<Handle>();
  // Stored first, since the settings below and later requests read the options from the handle.
  handle->options = std::move(options);
  handle->curl = curl_easy_init();
  if (!handle->curl) return std::unexpected(Error{ErrorKind::Builder, {}, "curl_easy_init failed"});
  CURL* c = handle->curl;
  const auto& o = handle->options;
  CURLcode rc = CURLE_OK;
  // Keeps the first failure and skips the settings after it, so one check at the end is enough.
  // curl_easy_setopt is variadic: each value must already have the type its option reads, hence
  // the 1L literals and the casts.
  const auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(c, option, value);
  };
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, handle->error_buffer);
  // 0: no limit, whatever body_timeout says (that phase is bounded in on_progress).
  const auto fence =
      o.timeout.count() > 0 ? o.timeout + o.body_timeout.value_or(std::chrono::milliseconds{0}) : o.timeout;
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(fence.count()));
  // curl calls the progress function only when NOPROGRESS is off, so it stays unused when neither
  // limit is set.
  if (has_phase_limits(o) || has_stall_bound(o)) {
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, on_progress);
  }
  set(CURLOPT_FOLLOWLOCATION, o.max_redirects != 0 ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, o.max_redirects);
  set(CURLOPT_PROTOCOLS_STR, o.https_only ? kHttpsOnly : kAllowedProtocols);
  set(CURLOPT_REDIR_PROTOCOLS_STR, o.https_only ? kHttpsOnly : kAllowedProtocols);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (o.min_bytes_per_second > 0 && o.min_speed_window.count() > 0) {
    set(CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(o.min_bytes_per_second));
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(o.min_speed_window.count()));
  }
  // Lets curl fail as soon as a declared length is over the limit. A truncating client must not
  // set it, or it would get an error instead of the first bytes.
  if (!o.truncate_body) set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.max_body_bytes));
  if (!o.user_agent.empty()) set(CURLOPT_USERAGENT, o.user_agent.c_str());
  // The callback receives its Transfer from perform, which sets the matching data pointer for each
  // request.
  if (o.peers != net::PeerFilter::Any) {
    set(CURLOPT_OPENSOCKETFUNCTION, open_filtered_socket);
    set(CURLOPT_PROXY, "");  // no proxy from the environment: the filter must see the peer itself
  }
  if (!o.ca_file.empty()) {
    // Opening the file here gives an error that names it at creation, not a TLS failure at the
    // first request. With CAPATH cleared, the default certificate directory does not add to the
    // file.
    if (!std::ifstream(o.ca_file, std::ios::binary))
      return std::unexpected(Error{ErrorKind::Builder, {}, "cannot read " + o.ca_file});
    set(CURLOPT_CAINFO, o.ca_file.c_str());
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  if (rc != CURLE_OK) return std::unexpected(Error{ErrorKind::Builder, {}, curl_easy_strerror(rc)});
  return Client(std::move(handle));
}

std::expected<Response, Error> Client::get(const GetRequest& request) { return perform(request, nullptr); }

// Works on a copy of the request with read_error_body off, so the receiver gets no pieces of an
// error page; such an answer comes back as a response with its status and an empty body.
std::expected<Response, Error> Client::get_streaming(const GetRequest& request, const PieceHandler& on_piece) {
  GetRequest streamed = request;
  streamed.read_error_body = false;
  return perform(streamed, &on_piece);
}

// Requests on one client share its curl handle and error buffer, so they must not overlap.
std::expected<Response, Error> Client::perform(const GetRequest& request, const PieceHandler* on_piece) {
  if (auto refusal = scheme_refusal(request.url, handle_->options.https_only))
    return std::unexpected(Error{ErrorKind::Builder, request.url, *refusal});

  Response response;
  Transfer transfer{handle_->curl, &handle_->options, request.read_error_body, &response};
  transfer.on_piece = on_piece;
  CURL* c = handle_->curl;
  curl_slist* header_list = nullptr;
  // curl_slist_append copies the text, so the temporary string may go away.
  for (const auto& h : request.headers) header_list = curl_slist_append(header_list, (h.name + ": " + h.value).c_str());
  // Otherwise a message left by an earlier request could be reported for this one.
  handle_->error_buffer[0] = '\0';
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  // The handle keeps these pointers to a local object after the return, which is why each request
  // sets them anew before curl runs.
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &transfer);
  transfer.started = transfer.last_progress = Clock::now();
  const CURLcode rc = curl_easy_perform(c);
  // Detached before it is freed, so the reused handle does not hold a dead list.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(header_list);
  // Rethrown only after the header list is freed, so the exception does not leak it.
  if (transfer.receiver_failure) std::rethrow_exception(transfer.receiver_failure);

  response.status = response_code(c);
  // curl owns this string and may change it with the next request, so it is copied.
  if (char* final_url = nullptr; curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &final_url) == CURLE_OK && final_url)
    response.final_url = final_url;

  // An error page with too large a declared length may end the transfer through curl's size check;
  // when error bodies are unwanted, that still counts as an answer with a status.
  const bool stopped_for_status =
      transfer.stopped_for_status || (rc == CURLE_FILESIZE_EXCEEDED && !request.read_error_body &&
                                      response.status >= 200 && !is_success(response.status));
  // Deliberate aborts look like failures to curl. For a 404 with read_error_body off, on_header
  // returns 0, curl reports an error, and the caller still gets a response with status 404 and no
  // body.
  if (rc == CURLE_OK || stopped_for_status || response.truncated) {
    if (stopped_for_status) response.body.clear();
    return response;
  }

  // The error names the address that was asked for; the one reached after redirects goes into
  // final_url.
  const auto failure = [&](ErrorKind kind, std::string detail) {
    Error error{kind, request.url, std::move(detail)};
    // The answer that arrived before the body failed.
    if (transfer.final_headers) error.status = response.status, error.final_url = response.final_url;
    return std::unexpected(std::move(error));
  };
  // Both conditions are needed: one address may have been refused while another one connected and
  // the transfer failed later for a different reason.
  if (transfer.refused_peer && rc == CURLE_COULDNT_CONNECT) return failure(ErrorKind::Address, *transfer.refused_peer);
  const ErrorKind body_or_request = transfer.final_headers ? ErrorKind::Body : ErrorKind::Request;
  // The flags are asked before curl's code, which shows a callback's abort without its reason.
  // When curl's own time limit ends the transfer, the flag is unset and curl's text is used.
  if (transfer.timed_out) {
    const auto limit = transfer.final_headers ? *handle_->options.body_timeout : handle_->options.timeout;
    return failure(body_or_request, "operation timed out after " + std::to_string(limit.count()) + " milliseconds");
  }
  // The buffer holds the more specific message but may be empty, so the general text for the code
  // stands in.
  const std::string detail = handle_->error_buffer[0] ? std::string(handle_->error_buffer) : curl_easy_strerror(rc);
  // The limit can be met in two ways: by the declared length in curl or by the bytes counted in
  // on_body.
  if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED)
    return failure(ErrorKind::Body, too_large_text(handle_->options.max_body_bytes));
  if (transfer.receiver_stopped) return failure(ErrorKind::Body, "the receiver stopped the transfer");
  if (transfer.stalled)
    return failure(body_or_request,
                   "no data received for " + std::to_string(handle_->options.stall_timeout.count()) + " ms");
  ErrorKind kind = ErrorKind::Request;
  // A bad scheme or address is blamed on the redirect if one was followed, and otherwise on the
  // address the caller gave.
  if (rc == CURLE_TOO_MANY_REDIRECTS ||
      ((rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT) && transfer.redirected))
    kind = ErrorKind::Redirect;
  else if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL)
    kind = ErrorKind::Builder;
  else if (transfer.final_headers)
    kind = ErrorKind::Body;
  return failure(kind, detail);
}

std::string status_text(long status) {
  struct Phrase {
    long code;
    const char* text;
  };
  static constexpr Phrase phrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  // 404 gives "404 Not Found"; a code missing from the table, such as 299, gives "299 <unknown
  // status code>".
  std::string text = std::to_string(status) + " ";
  for (const auto& p : phrases)
    if (p.code == status) return text + p.text;
  return text + "<unknown status code>";
}

}  // namespace quillo::http
