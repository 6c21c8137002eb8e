// Client limits: a body cut at its size limit, separate time limits for the
// answer's headers and for its body, and a floor under the transfer rate.
#include <gtest/gtest.h>

#include "common/http_client.h"
#include "support/loopback_server.h"

namespace quillo::http {
namespace {

using namespace std::chrono_literals;
using quillo::testing::LoopbackServer;

TEST(PageHttpLimits, BodyCutAtTheLimit) {
  LoopbackServer server;
  server.route("/exact", {200, {}, std::string(100, 'e')});
  server.route("/long", {200, {}, std::string(5000, 'l')});
  server.route("/endless", {.body = std::string(64 * 1024, 'x'), .repeat_body = true});
  server.route("/unsized", {.body = std::string(300, 'u'), .send_length = false});
  auto client = Client::create({.max_body_bytes = 100, .truncate_body = true}).value();

  const auto exact = client.get({server.url("/exact")});
  ASSERT_TRUE(exact) << exact.error().text();
  EXPECT_EQ(exact->body.size(), 100u);
  EXPECT_FALSE(exact->truncated);
  for (const char* path : {"/long", "/endless", "/unsized"}) {
    const auto cut = client.get({server.url(path)});
    ASSERT_TRUE(cut) << path << ": " << cut.error().text();
    EXPECT_EQ(cut->status, 200);
    EXPECT_EQ(cut->body.size(), 100u) << path;
    EXPECT_TRUE(cut->truncated) << path;
  }
  // Without the option the limit still refuses the body.
  const auto refused = Client::create({.max_body_bytes = 100}).value().get({server.url("/long")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Body);
}

TEST(PageHttpLimits, HeadersAndBodyEachGetTheTimeLimit) {
  LoopbackServer server;
  // Each phase fits its own limit, the two together do not; each with half a second to
  // spare, so a loaded machine's slow answer is not taken for a missed limit.
  server.route("/both-slow", {.body = "page", .stall_before_headers = 1s, .stall_after_headers = 1s});
  server.route("/no-headers", {.body = "page", .stall_before_headers = 5s});
  server.route("/drip", {.body = std::string(400, 'd'), .drip_bytes = 1, .drip_interval = 20ms});
  auto client = Client::create({.timeout = 1500ms, .body_timeout = 1500ms}).value();

  const auto slow = client.get({server.url("/both-slow")});
  ASSERT_TRUE(slow) << slow.error().text();
  EXPECT_EQ(slow->body, "page");

  const auto no_headers = client.get({server.url("/no-headers")});
  ASSERT_FALSE(no_headers);
  EXPECT_EQ(no_headers.error().kind, ErrorKind::Request);
  EXPECT_EQ(no_headers.error().status, 0);

  const auto drip = client.get({server.url("/drip")});
  ASSERT_FALSE(drip);
  EXPECT_EQ(drip.error().kind, ErrorKind::Body);
  EXPECT_EQ(drip.error().text(), "request or response body error for url (" + server.url("/drip") +
                                     "): operation timed out after 1500 milliseconds");
  // The answer that arrived before the body failed.
  EXPECT_EQ(drip.error().status, 200);
  EXPECT_EQ(drip.error().final_url, server.url("/drip"));
}

TEST(PageHttpLimits, NoHeaderLimitKeepsTheBodyLimit) {
  LoopbackServer server;
  // Headers later than the body limit: with `timeout` 0 nothing bounds them.
  server.route("/late-headers", {.body = "page", .stall_before_headers = 900ms});
  server.route("/drip", {.body = std::string(400, 'd'), .drip_bytes = 1, .drip_interval = 20ms});
  auto client = Client::create({.timeout = 0ms, .body_timeout = 400ms}).value();

  const auto late = client.get({server.url("/late-headers")});
  ASSERT_TRUE(late) << late.error().text();
  EXPECT_EQ(late->body, "page");

  const auto drip = client.get({server.url("/drip")});
  ASSERT_FALSE(drip);
  EXPECT_EQ(drip.error().text(), "request or response body error for url (" + server.url("/drip") +
                                     "): operation timed out after 400 milliseconds");
}

TEST(PageHttpLimits, ATrickleEndsAtTheRateFloor) {
  LoopbackServer server;
  server.route("/trickle", {.body = std::string(400, 't'), .drip_bytes = 1, .drip_interval = 50ms});
  auto client = Client::create({.timeout = 30s, .min_bytes_per_second = 1000, .min_speed_window = 1s}).value();
  const auto trickle = client.get({server.url("/trickle")});
  ASSERT_FALSE(trickle);
  EXPECT_EQ(trickle.error().kind, ErrorKind::Body);
  EXPECT_NE(trickle.error().text().find("too slow"), std::string::npos) << trickle.error().text();
}

}  // namespace
}  // namespace quillo::http
