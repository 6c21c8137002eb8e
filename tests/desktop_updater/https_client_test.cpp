// What the updater asks of the shared HTTP client, over TLS on loopback: its own
// authority trusted on top of the system's, https only (redirects included),
// bodies streamed in pieces, and bounds on size and on time without progress.
#include <gtest/gtest.h>

#include "common/http_client.h"
#include "tls_server.h"

namespace quillo::http {
namespace {

using namespace std::chrono_literals;
using quillo::testing::TestAuthority;
using quillo::testing::TlsServer;

// Takes the options by value so a test can set other fields in place, then puts the test
// authority's file into ca_file, replacing what the caller gave there.
ClientOptions trusting(ClientOptions options = {}) {
  options.ca_file = TestAuthority::get().ca_file().string();
  return options;
}

TEST(UpdaterHttpsClient, VerifiesPeersAgainstTheGivenAuthority) {
  TlsServer server;
  server.route("/a", {200, {}, {"body"}});
  // Default options name no authority file, so the server's certificate does not verify and the
  // failure comes back as a Request error. The text check covers the prefix with the address and
  // leaves the cause after the colon free to vary.
  const auto untrusted = Client::create({})->get({server.url("/a")});
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().kind, ErrorKind::Request);
  EXPECT_TRUE(untrusted.error().text().starts_with("error sending request for url (" + server.url("/a") + "): "));

  const auto trusted = Client::create(trusting())->get({server.url("/a")});
  ASSERT_TRUE(trusted) << trusted.error().text();
  EXPECT_EQ(trusted->body, "body");
  // The certificate names 127.0.0.1 and localhost: the name is checked, not skipped.
  const std::string by_name = "https://localhost:" + std::to_string(server.port()) + "/a";
  EXPECT_TRUE(Client::create(trusting())->get({by_name}));

  // An authority file that cannot be read fails in create, before there is a client to send with,
  // hence Builder and not Request.
  const auto missing = Client::create({.ca_file = "/nonexistent/ca.pem"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::Builder);
}

TEST(UpdaterHttpsClient, HttpsOnlyRedirectsIncluded) {
  TlsServer server;
  server.route("/final", {200, {}, {"done"}});
  server.route("/hop", {302, {{"Location", "/final"}}, {}});
  // The target is the same server and port as the permitted hop, so the scheme is what gets this
  // redirect refused.
  server.route("/downgrade", {302, {{"Location", "http://127.0.0.1:" + std::to_string(server.port()) + "/final"}}, {}});
  auto client = Client::create(trusting({.https_only = true})).value();
  EXPECT_EQ(client.get({server.url("/hop")})->body, "done");

  const auto downgraded = client.get({server.url("/downgrade")});
  ASSERT_FALSE(downgraded);
  EXPECT_EQ(downgraded.error().kind, ErrorKind::Redirect);
  // The single request is the one that came through /hop. A count of 2 would mean the downgraded
  // redirect had been followed.
  EXPECT_EQ(server.requests("/final"), 1);

  // The scheme is refused while the request is being built, so nothing has to listen on port 1.
  const auto plain = client.get({"http://127.0.0.1:1/x"});
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().text(), "builder error for url (http://127.0.0.1:1/x): URL scheme is not allowed");
}

TEST(UpdaterHttpsClient, StreamsPiecesWithinTheBounds) {
  TlsServer server;
  // The three pieces add up to 5 + 20000 + 5 = 20010 bytes, about twice the 10000-byte bound used
  // further down.
  server.route("/pieces", {200, {{"X-Kind", "pkg"}}, {"first", std::string(20000, 'b'), "third"}});
  server.route("/missing", {404, {}, {"page"}});
  auto client = Client::create(trusting()).value();
  std::string received;
  std::vector<std::size_t> sizes;
  const auto streamed =
      client.get_streaming({server.url("/pieces")}, [&](const Response& head, std::string_view piece) {
        EXPECT_EQ(head.status, 200);
        // The header was sent as X-Kind, so this lookup also relies on names matching without
        // regard to case.
        EXPECT_EQ(head.header("x-kind"), "pkg");
        sizes.push_back(piece.size());
        received.append(piece);
        return true;
      });
  ASSERT_TRUE(streamed) << streamed.error().text();
  // Streamed bytes go to the handler and are not collected in the returned response as well.
  EXPECT_EQ(streamed->body, "");
  EXPECT_EQ(received, "first" + std::string(20000, 'b') + "third");
  // A lower bound, because a TLS record carries at most 16384 bytes and the 20000-byte piece
  // cannot fit in one.
  EXPECT_GE(sizes.size(), 3u);

  // Another status comes back without its body reaching the handler.
  bool called = false;
  const auto missing = client.get_streaming({server.url("/missing")}, [&](const Response&, std::string_view) {
    called = true;
    return true;
  });
  // A 404 counts as a completed request, so callers must look at the status themselves.
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_FALSE(called);

  // Returning false from the handler abandons the transfer, which the caller sees as a Body error.
  const auto stopped =
      client.get_streaming({server.url("/pieces")}, [](const Response&, std::string_view) { return false; });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, ErrorKind::Body);

  std::size_t total = 0;
  const auto bounded = Client::create(trusting({.max_body_bytes = 10000}))
                           ->get_streaming({server.url("/pieces")}, [&](const Response&, std::string_view piece) {
                             total += piece.size();
                             return true;
                           });
  ASSERT_FALSE(bounded);
  EXPECT_EQ(bounded.error().kind, ErrorKind::Body);
  EXPECT_EQ(bounded.error().detail, "response body is larger than 10000 bytes");
  // Pieces may already have been handed over when the bound trips, so a caller has to discard them
  // after an error. What it received stays within the bound.
  EXPECT_LE(total, 10000u);
}

TEST(UpdaterHttpsClient, StallBound) {
  TlsServer server;
  server.route("/stall", {.pieces = {"a", "b"}, .stall_after_headers = 10s});
  // A timeout of 0ms does not expire at once: the request lives long enough to hit the 500 ms
  // stall bound, well before the server's 10 s pause ends.
  const auto stalled =
      Client::create(trusting({.timeout = 0ms, .stall_timeout = 500ms}))
          ->get_streaming({server.url("/stall")}, [](const Response&, std::string_view) { return true; });
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().kind, ErrorKind::Body);
  EXPECT_EQ(stalled.error().detail, "no data received for 500 ms");
}

}  // namespace
}  // namespace quillo::http
