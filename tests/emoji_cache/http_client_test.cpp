// The shared HTTP client (src/common/http_client), exercised on loopback.
#include <gtest/gtest.h>

#include "common/http_client.h"
#include "support/loopback_server.h"

namespace quillo::http {
namespace {

using namespace std::chrono_literals;
using quillo::testing::LoopbackServer;

// Sends requests to a loopback server inside the test process and checks the responses, redirects
// and errors that come back; address refusal and status texts need no server. A test registers
// canned replies under paths, builds addresses with the server's own url function and then sends
// the request, so a route has to exist before the get that uses it. A small helper creates a
// client from the options a test names, leaves the others at their defaults and takes the value
// out of the result at once. An HTTP error status such as 404 still counts as a response, not as
// an error.
Client client(ClientOptions options = {}) { return Client::create(std::move(options)).value(); }

TEST(EmojiHttpClient, GetGivesStatusHeadersAndBody) {
  LoopbackServer server;
  // The padded content type and the name sent twice in different case give the checks below their
  // point: values are trimmed, names match in any case, and the first of two equal names wins, so
  // X-TWO reads "1" and not "2".
  server.route("/a", {200, {{"Content-Type", " image/png "}, {"X-Two", "1"}, {"x-two", "2"}}, "body"});
  auto c = client({.user_agent = "quillo-test"});
  const auto response = c.get({server.url("/a"), {{"X-Request", "yes"}}});
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "body");
  EXPECT_EQ(response->header("content-type"), "image/png");
  EXPECT_EQ(response->header("X-TWO"), "1");
  EXPECT_EQ(response->header("missing"), std::nullopt);
  EXPECT_EQ(response->final_url, server.url("/a"));
  // The leading line break in the header patterns pins each name to the start of a line. The test
  // never sets Accept, so the client must add it by itself.
  const std::string request = server.last_request("/a");
  EXPECT_NE(request.find("GET /a HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nAccept: */*\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nX-Request: yes\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nUser-Agent: quillo-test\r\n"), std::string::npos);

  // The handle serves a second request.
  EXPECT_EQ(c.get({server.url("/a")})->body, "body");
}

TEST(EmojiHttpClient, RedirectsFollowedWithinTheLimit) {
  LoopbackServer server;
  server.route("/final", {200, {{"Content-Type", "text/plain"}}, "done"});
  server.route("/hop1", {301, {{"Location", "/final"}, {"Content-Type", "text/html"}}, "moved"});
  // Reaching /final from here takes two redirects, the first with an absolute Location and the
  // second with a relative one, so both forms must resolve.
  server.route("/hop2", {307, {{"Location", server.url("/hop1")}}, ""});
  const auto response = client().get({server.url("/hop2")});
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->body, "done");
  EXPECT_EQ(response->final_url, server.url("/final"));
  EXPECT_EQ(response->header("content-type"), "text/plain");  // the final response's headers only

  // A limit of zero does not turn a redirect into an error: the 301 itself comes back with its
  // Location readable.
  const auto unfollowed = client({.max_redirects = 0}).get({server.url("/hop1")});
  ASSERT_TRUE(unfollowed);
  EXPECT_EQ(unfollowed->status, 301);
  EXPECT_EQ(unfollowed->header("location"), "/final");

  // The hop from /hop2 to /hop1 uses up the limit of 1, and the next one, to /final, goes past it.
  // That gives an error, not the 301.
  const auto too_many = client({.max_redirects = 1}).get({server.url("/hop2")});
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().kind, ErrorKind::Redirect);
}

TEST(EmojiHttpClient, ErrorBodiesReadOnlyWhenAsked) {
  LoopbackServer server;
  server.route("/missing", {404, {}, "page"});
  auto c = client();
  EXPECT_EQ(c.get({server.url("/missing")})->body, "page");
  const auto unread = c.get({.url = server.url("/missing"), .read_error_body = false});
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread->status, 404);
  EXPECT_EQ(unread->body, "");
  // A large error body is not refused for its size when it is not read.
  server.route("/huge-error", {500, {}, std::string(5000, 'x')});
  EXPECT_EQ(client({.max_body_bytes = 100}).get({.url = server.url("/huge-error"), .read_error_body = false})->status,
            500);
}

TEST(EmojiHttpClient, RefusedAddressesAndTheirTexts) {
  struct Case {
    std::string url;
    ErrorKind kind;
    std::string text;
  };
  // The empty address is the one row whose text lacks the "for url" part; the other rows repeat
  // the address as given.
  const Case cases[] = {
      {"file:///etc/passwd", ErrorKind::Builder,
       "builder error for url (file:///etc/passwd): URL scheme is not allowed"},
      {"ftp://127.0.0.1/", ErrorKind::Builder, "builder error for url (ftp://127.0.0.1/): URL scheme is not allowed"},
      {"gopher://127.0.0.1/", ErrorKind::Builder,
       "builder error for url (gopher://127.0.0.1/): URL scheme is not allowed"},
      {"dict://127.0.0.1/", ErrorKind::Builder, "builder error for url (dict://127.0.0.1/): URL scheme is not allowed"},
      {"", ErrorKind::Builder, "builder error: relative URL without a base"},
      {"/relative", ErrorKind::Builder, "builder error for url (/relative): relative URL without a base"},
  };
  for (const auto& c : cases) {
    const auto response = client().get({c.url});
    ASSERT_FALSE(response) << c.url;
    EXPECT_EQ(response.error().kind, c.kind) << c.url;
    EXPECT_EQ(response.error().text(), c.text);
  }
}

TEST(EmojiHttpClient, FailureKindsFollowThePhase) {
  LoopbackServer server;
  server.route("/slow", {.body = "x", .stall_before_headers = 3s});
  server.route("/stall", {.body = "x", .stall_after_headers = 3s});
  // Long enough that the headers of "/stall" arrive first even on a loaded machine, short
  // of the stalls.
  auto c = client({.timeout = 1s});
  // Both requests run into the same one-second timeout. The kind tells how far each got: Request
  // before the headers, Body once they are in.
  EXPECT_EQ(c.get({server.url("/slow")}).error().kind, ErrorKind::Request);
  EXPECT_EQ(c.get({server.url("/stall")}).error().kind, ErrorKind::Body);
  // The address is taken while the server runs and used after it has stopped, so nothing listens
  // on that port and the connection fails.
  const std::string closed = [] {
    LoopbackServer gone;
    std::string url = gone.url("/x");
    gone.stop();
    return url;
  }();
  const auto refused = c.get({closed});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Request);
  EXPECT_TRUE(refused.error().text().starts_with("error sending request for url (" + closed + "): "))
      << refused.error().text();
}

TEST(EmojiHttpClient, StatusTexts) {
  // 299 and 599 lie in valid ranges but have no registered reason phrase, so they show the
  // fallback text.
  const std::pair<long, const char*> cases[] = {
      {200, "200 OK"},
      {304, "304 Not Modified"},
      {404, "404 Not Found"},
      {418, "418 I'm a teapot"},
      {503, "503 Service Unavailable"},
      {299, "299 <unknown status code>"},
      {599, "599 <unknown status code>"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(status_text(code), text);
}

}  // namespace
}  // namespace quillo::http
