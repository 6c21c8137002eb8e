// fetch_url_preview_meta through the real executable, against a loopback site.
#include <gtest/gtest.h>

#include <memory>

#include "support/loopback_server.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"

namespace quillo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::LoopbackServer;
using testing::ShellProcess;

// Runs the link preview command in a real shell process against a web server on the loopback
// address. Each test gets a fresh process in its own temporary home, which must report ready
// before the body runs and exit with 0 once its input is closed. The tests route pages on the
// server, send the command and check the reply, as parsed JSON or as the raw line where the exact
// text matters. The home is declared before the process, so it is destroyed after it.
class LinkPreviewProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_ = std::make_unique<ShellProcess>(QUILLO_BINARY, home_.path());
    ASSERT_FALSE(shell_->next_of("ready").is_null()) << shell_->stderr_text();
  }
  void TearDown() override {
    shell_->close_input();
    EXPECT_EQ(shell_->wait(), 0) << shell_->stderr_text();
  }

  // Only writes the request and does not wait, so a test can have several calls open at once; the
  // id ties a reply to its call.
  void send_preview(int id, const json& args) {
    shell_->send({{"op", "invoke"},
                  {"id", id},
                  {"window", "main"},
                  {"origin", "app://localhost"},
                  {"cmd", "fetch_url_preview_meta"},
                  {"args", args}});
  }
  // The reply's text as the shell wrote it.
  std::string preview_line(const json& args) {
    send_preview(1, args);
    // The reply is read first, so that last_line then gives the same message as text. Comparing
    // parsed objects would not show the order of their members.
    const json reply = shell_->next_of("reply");
    EXPECT_EQ(reply.value("id", 0), 1);
    return shell_->last_line();
  }
  json preview(const json& args) { return shell_->invoke("fetch_url_preview_meta", args); }

  testing::TempDir home_;
  std::unique_ptr<ShellProcess> shell_;
  LoopbackServer server_;
};

std::string ok_value(const std::string& line) {
  const std::string prefix = R"("ok":true,"value":)";
  const auto at = line.find(prefix);
  // The final 1 drops the brace that closes the reply: {"ok":true,"value":7} has 21 characters and
  // the prefix takes 18 from position 1, which leaves the 7. A line without the prefix comes back
  // whole, so the failed comparison shows it.
  return at == std::string::npos ? line : line.substr(at + prefix.size(), line.size() - at - prefix.size() - 1);
}

TEST_F(LinkPreviewProcess, RealLookingPage) {
  server_.route("/", {302, {{"Location", "/shop/item?id=7"}}, ""});
  server_.route("/shop/item", {200, {{"Content-Type", "text/html; charset=utf-8"}}, R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
  <meta charset="utf-8">
  <title>备用标题</title>
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <meta property="og:title" content="陪玩 &quot;星辰&quot; · 预约">
  <meta property="og:type" content="website">
  <meta name="description" content="资深陪练，
    每晚八点在线">
  <link rel="stylesheet" href="/assets/app.css">
  <link rel="shortcut icon" type="image/png" href="../static/favicon-32.png?v=3&amp;t=1">
</head>
<body><div id="app"></div><script src="/assets/app.js"></script></body>
</html>)"});
  const std::string line = preview_line({{"url", " \t" + server_.url("/") + "\n"}, {"extra", 1}});
  const std::string base = server_.url("");
  // The href is the address after the redirect, and ../static/ is resolved against /shop/item,
  // giving /static/. The og:title wins over the title element, entities are decoded, and the line
  // break with its indent in the description becomes one space.
  EXPECT_EQ(ok_value(line), R"({"href":")" + base + R"(/shop/item?id=7","title":"陪玩 \"星辰\" · 预约",)" +
                                R"("description":"资深陪练， 每晚八点在线","iconUrl":")" + base +
                                R"(/static/favicon-32.png?v=3&t=1"})")
      << line;
}

TEST_F(LinkPreviewProcess, OtherSchemeThenFallbackThenErrors) {
  server_.route("/page", {200, {}, "<title>Plain http</title>"});
  const std::string http_url = server_.url("/page");
  const json other = preview({{"url", "https://" + http_url.substr(7)}});
  EXPECT_EQ(other["value"], (json{{"href", http_url},
                                  {"title", "Plain http"},
                                  {"description", "127.0.0.1"},
                                  {"iconUrl", "http://127.0.0.1/favicon.ico"}}))
      << other.dump();

  // The server is stopped before its address is used, so nothing listens there and the reply has
  // to be built from the address alone.
  const std::string closed = [] {
    LoopbackServer gone;
    std::string url = gone.url("/gone?q=1");
    gone.stop();
    return url;
  }();
  const json unreachable = preview({{"url", closed}});
  EXPECT_EQ(unreachable["value"], (json{{"href", closed},
                                        {"title", "127.0.0.1"},
                                        {"description", "127.0.0.1"},
                                        {"iconUrl", "http://127.0.0.1/favicon.ico"}}))
      << unreachable.dump();
  EXPECT_EQ(ok_value(preview_line({{"url", "file:///etc/hostname"}})),
            R"({"href":"file:///etc/hostname","title":"网页链接","description":"点击打开链接","iconUrl":""})");

  const std::pair<json, std::string> failures[] = {
      {{{"url", " \n "}}, "invalid url"},
      {json::object(),
       "invalid args `url` for command `fetch_url_preview_meta`: command fetch_url_preview_meta missing required key "
       "url"},
      {{{"url", nullptr}},
       "invalid args `url` for command `fetch_url_preview_meta`: invalid type: null, expected a string"},
      {{{"url", 5}},
       "invalid args `url` for command `fetch_url_preview_meta`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& [args, error] : failures) {
    const json reply = preview(args);
    EXPECT_EQ(reply.value("ok", true), false) << reply.dump();
    EXPECT_EQ(reply.value("error", ""), error) << args.dump();
  }
  EXPECT_EQ(server_.requests("/gone?q=1"), 0);
}

TEST_F(LinkPreviewProcess, ConcurrentCallsAnswerWhenEachIsDone) {
  // The slow page is asked for first and held back for 1.5 seconds. Were calls handled one after
  // another, id 1 would answer first.
  server_.route("/slow", {.body = "<title>Slow</title>", .stall_before_headers = 1500ms});
  server_.route("/fast", {200, {}, "<title>Fast</title>"});
  send_preview(1, {{"url", server_.url("/slow")}});
  send_preview(2, {{"url", server_.url("/fast")}});
  const json first = shell_->next_of("reply");
  const json second = shell_->next_of("reply");
  EXPECT_EQ(first["id"], 2);
  EXPECT_EQ(first["value"]["title"], "Fast");
  EXPECT_EQ(second["id"], 1);
  EXPECT_EQ(second["value"]["title"], "Slow");
}

}  // namespace
}  // namespace quillo
