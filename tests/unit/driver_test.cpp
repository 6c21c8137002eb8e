// The driver's request handling, in-process: every line gets one clear answer.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/base64.h"
#include "context/asset_table.h"
#include "platform/core/app.h"
#include "platform/headless/driver.h"
#include "support/asset_fixture.h"

namespace quillo::platform::headless {
namespace {

// Connects a Driver that writes to a temporary file with a headless backend and an app whose
// invoke handler only echoes the request. Lines are fed in on the loop, and the messages are read
// back from the file once the loop has ended.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = std::tmpfile();
    driver_ = std::make_shared<Driver>(out_);
    auto backend = std::make_unique<HeadlessBackend>(driver_);
    // Taken before the backend is moved into the app, since the unique_ptr is empty afterwards.
    // The pointer does not own the backend.
    backend_ = backend.get();
    AppBuilder builder;
    // Echoes what arrived, so a reply shows which window, origin and arguments the driver passed
    // on.
    builder.invoke_handler([](App&, InvokeRequest request, Responder responder) {
      responder.resolve({{"window", request.window}, {"origin", request.origin}, {"args", request.args}});
    });
    app_ = std::move(*builder.build(std::move(backend), AppInfo{}, {}));
    app_->set_asset_resolver([this](std::string_view path) {
      return context::serve_asset(assets_.table(), path, context::LoopbackSources::Refused);
    });
  }
  void TearDown() override { std::fclose(out_); }

  // Runs the lines through the loop until it is idle; returns the messages written.
  std::vector<nlohmann::json> exchange(const std::vector<std::string>& lines) {
    for (const auto& line : lines) backend_->loop().post([this, line] { driver_->handle_line(*backend_, line); });
    // The exit is put off by two turns. A line handled on the loop may post its reply behind the
    // first of these tasks; the exit, posted from that task, then lands behind the reply. With a
    // single post the loop would end before such a reply was written.
    backend_->loop().post([this] { backend_->loop().post([this] { backend_->loop().exit(0); }); });
    app_->run();
    std::vector<nlohmann::json> messages;
    // Moves back to the start and also makes the switch from writing to reading legal on the same
    // stream.
    std::rewind(out_);
    // fgets takes one line at a time, so a message has to fit into 64 KiB; a longer one would be
    // split and fail to parse.
    char buffer[1 << 16];
    while (std::fgets(buffer, sizeof buffer, out_)) messages.push_back(nlohmann::json::parse(buffer));
    return messages;
  }

  std::FILE* out_ = nullptr;
  std::shared_ptr<Driver> driver_;
  HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<App> app_;
  testing::AssetFixture assets_{{{"/index.html", "<html>"}}};
};

TEST_F(DriverTest, AnswersEveryRequestLine) {
  const auto messages = exchange({
      R"({"op":"invoke","id":1,"window":"main","origin":"app://localhost","cmd":"x","args":{"a":1}})",
      R"({"op":"asset","id":2,"path":"/?notifyPopup=1"})",
      R"(not json)",
      R"({"id":4})",
      R"({"op":"fly","id":5})",
      R"({"op":"invoke","id":6,"origin":"app://localhost","cmd":"x"})",
      R"({"op":"asset","id":7})",
      "   ",
  });
  // Eight lines go in, one of them blank: seven answers plus ready and exit make nine.
  ASSERT_EQ(messages.size(), 9u);  // ready, one answer for each non-blank line, exit
  EXPECT_EQ(messages[0], (nlohmann::json{{"op", "ready"}}));
  EXPECT_EQ(messages[1]["op"], "asset");
  EXPECT_EQ(messages[1]["status"], 200);
  EXPECT_EQ(messages[1]["mime"], "text/html");
  EXPECT_EQ(base64_decode(messages[1]["base64"].get<std::string>()), "<html>");
  // An unparsable line has no id to return, so the member is present but null; callers can rely on
  // it being there.
  EXPECT_EQ(messages[2], (nlohmann::json{{"op", "error"}, {"id", nullptr}, {"error", "request is not a JSON object"}}));
  EXPECT_EQ(messages[3], (nlohmann::json{{"op", "error"}, {"id", 4}, {"error", "missing text member \"op\""}}));
  EXPECT_EQ(messages[4], (nlohmann::json{{"op", "error"}, {"id", 5}, {"error", "unknown op `fly`"}}));
  EXPECT_EQ(messages[5], (nlohmann::json{{"op", "error"}, {"id", 6}, {"error", "missing text member \"window\""}}));
  EXPECT_EQ(messages[6], (nlohmann::json{{"op", "error"}, {"id", 7}, {"error", "missing text member \"path\""}}));
  // The reply is posted back to the loop, so it lands after the synchronous answers.
  EXPECT_EQ(messages[7],
            (nlohmann::json{{"op", "reply"},
                            {"id", 1},
                            {"ok", true},
                            {"value", {{"window", "main"}, {"origin", "app://localhost"}, {"args", {{"a", 1}}}}}}));
  EXPECT_EQ(messages[8], (nlohmann::json{{"op", "exit"}, {"code", 0}}));
}

TEST_F(DriverTest, MembersOfTheWrongTypeGetAnError) {
  // Both lines are well-formed JSON with a known op; only the type of one member is wrong. They
  // must produce an error message and not end the loop.
  const auto messages = exchange({R"({"op":"tray","event":5})", R"({"op":"menu","id":"x","tray":7})"});
  ASSERT_EQ(messages.size(), 4u);  // ready, two errors, exit
  for (int i : {1, 2}) {
    EXPECT_EQ(messages[i]["op"], "error");
    EXPECT_TRUE(messages[i]["error"].get<std::string>().starts_with("invalid request: ")) << messages[i];
  }
}

TEST_F(DriverTest, RequestsTheParserRefusesKeepTheirId) {
  // 200 levels of arrays against a limit of 128, so the parser gives up in the middle of a line.
  const std::string deep = std::string(200, '[') + std::string(200, ']');  // beyond the nesting limit
  const std::string too_deep = "invalid request: nesting deeper than 128 levels";
  struct Case {
    const char* name;
    std::string line;
    nlohmann::json id;
    std::string error;
  };
  // The id has to be recovered from lines that were not parsed to the end. Only a member of the
  // outermost object counts, the last one wins, and it must be a number or a text. 1e400 lies
  // beyond the range of a double, which gives a different parser error with the id still kept.
  const Case cases[] = {
      {"too deep, id after the deep part", R"({"op":"invoke","args":{"a":)" + deep + R"(},"id":8})", 8, too_deep},
      {"number out of range after the id", R"({"id":"nine","op":"invoke","args":{"n":1e400}})", "nine",
       "invalid request: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
      {"the last of two ids", R"({"id":1,"id":10,"op":"asset","path":)" + deep + "}", 10, too_deep},
      {"an id nested deeper is not the request's", R"({"op":"invoke","args":{"id":11,"a":)" + deep + "}}", nullptr,
       too_deep},
      {"an object id is not echoed", R"({"op":"invoke","id":{"n":12},"args":)" + deep + "}", nullptr, too_deep},
      {"a menu request's id names its item", R"({"op":"menu","id":"quit","x":)" + deep + "}", nullptr, too_deep},
      {"an array is no request", R"([{"id":13}])", nullptr, "request is not a JSON object"},
      {"nor is an array too deep", "[{\"id\":14}," + deep + "]", nullptr, "request is not a JSON object"},
  };
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(c.line);
  const auto messages = exchange(lines);
  // An ASSERT, because the loop below indexes messages by case number.
  ASSERT_EQ(messages.size(), std::size(cases) + 2);  // ready, one answer each, exit
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(messages[i + 1], (nlohmann::json{{"op", "error"}, {"id", cases[i].id}, {"error", cases[i].error}}))
        << cases[i].name;
}

TEST_F(DriverTest, MissingAssetIs404) {
  // The table has no /index.html, so an unknown path has no page to fall back on and the answer is
  // a 404 without mime or content.
  testing::AssetFixture empty{{"/a.js", "x"}};
  app_->set_asset_resolver([&empty](std::string_view path) {
    return context::serve_asset(empty.table(), path, context::LoopbackSources::Refused);
  });
  const auto messages = exchange({R"({"op":"asset","id":"a","path":"/x"})"});
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1], (nlohmann::json{{"op", "asset"}, {"id", "a"}, {"status", 404}}));
}

TEST_F(DriverTest, ReportsWindowsAndExit) {
  // Posted as two tasks that run in order: the window exists before the second one closes it.
  // Nothing here calls exit; the loop has to end by itself.
  backend_->loop().post(
      [this] { ASSERT_TRUE(backend_->create_window({.label = "main", .url = "app://localhost/index.html"})); });
  backend_->loop().post([this] { backend_->close_all_windows(); });
  const int code = app_->run();
  EXPECT_EQ(code, 0);  // closing the last window ends the loop with 0
  std::rewind(out_);
  std::vector<nlohmann::json> messages;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out_)) messages.push_back(nlohmann::json::parse(buffer));
  // Ready, the window opening, the same window closed, and exit.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[1]["op"], "window");
  EXPECT_EQ(messages[1]["url"], "app://localhost/index.html");
  EXPECT_EQ(messages[1]["closed"], false);
  EXPECT_EQ(messages[2]["closed"], true);
  EXPECT_EQ(messages[3], (nlohmann::json{{"op", "exit"}, {"code", 0}}));
}

}  // namespace
}  // namespace quillo::platform::headless
