// The real executable on the headless backend, driven over stdin/stdout.
#include <gtest/gtest.h>

#include "common/base64.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"

namespace quillo {
namespace {

TEST(HeadlessProcess, StartsAnswersAndExitsAtEndOfInput) {
  testing::TempDir home;
  testing::ShellProcess shell(QUILLO_BINARY, home.path());

  // Setup creates window "main" (then restyles it) and the tray before it reports ready.
  auto window = shell.next();
  ASSERT_EQ(window["op"], "window");
  EXPECT_EQ(window["label"], "main");
  EXPECT_EQ(window["url"], "app://localhost/index.html");
  EXPECT_EQ(window["width"], 320);
  EXPECT_EQ(window["height"], 530);
  EXPECT_EQ(window["resizable"], false);
  auto tray = shell.next_of("tray");
  EXPECT_EQ(tray["tooltip"], "奎洛");
  EXPECT_EQ(shell.next_of("ready"), (nlohmann::json{{"op", "ready"}}));

  shell.send({{"op", "invoke"},
              {"id", 1},
              {"window", "main"},
              {"origin", "app://localhost"},
              {"cmd", "no_such_command"},
              {"args", nlohmann::json::object()}});
  EXPECT_EQ(
      shell.next(),
      (nlohmann::json{{"op", "reply"}, {"id", 1}, {"ok", false}, {"error", "Command no_such_command not found"}}));

  shell.send(
      {{"op", "invoke"}, {"id", 2}, {"window", "main"}, {"origin", "app://localhost"}, {"cmd", "plugin:app|version"}});
  EXPECT_EQ(shell.next(), (nlohmann::json{{"op", "reply"}, {"id", 2}, {"ok", true}, {"value", "1.4.3"}}));

  shell.send({{"op", "invoke"},
              {"id", 3},
              {"window", "main"},
              {"origin", "app://localhost"},
              {"cmd", "plugin:event|emit"},
              {"args", {{"event", "zq:ping"}, {"payload", {{"n", 1}}}}}});
  EXPECT_EQ(shell.next(),
            (nlohmann::json{{"op", "event"}, {"window", "main"}, {"event", "zq:ping"}, {"payload", {{"n", 1}}}}));
  EXPECT_EQ(shell.next()["id"], 3);

  int id = 10;
  for (const char* path : {"/", "/forgot-password", "/?notifyPopup=1"}) {
    shell.send({{"op", "asset"}, {"id", ++id}, {"path", path}});
    auto asset = shell.next();
    ASSERT_EQ(asset["status"], 200) << path;
    EXPECT_EQ(asset["mime"], "text/html") << path;
    EXPECT_NE(base64_decode(asset["base64"].get<std::string>())->find("<div id=\"app\">"), std::string::npos) << path;
  }

  shell.close_input();
  EXPECT_EQ(shell.next_of("exit"), (nlohmann::json{{"op", "exit"}, {"code", 0}}));
  EXPECT_EQ(shell.wait(), 0);
}

// A request over the bound is refused as it is read, before any of it is parsed,
// under its own id when that comes first (as the harness writes it); the protocol
// goes on with the next line.
TEST(HeadlessProcess, RefusesAnOversizedRequestAndGoesOn) {
  testing::TempDir home;
  testing::ShellProcess shell(QUILLO_BINARY, home.path());
  ASSERT_EQ(shell.next_of("ready")["op"], "ready");

  const std::string huge(std::size_t{17} << 20, 'x');
  shell.send_line(R"({"op":"invoke","id":7,"window":"main","origin":"app://localhost","cmd":"set_auth_storage_value",)"
                  R"("args":{"key":"k","value":")" +
                  huge + R"("}})");
  EXPECT_EQ(shell.next(),
            (nlohmann::json{{"op", "error"}, {"id", 7}, {"error", "request is larger than 16777216 bytes"}}));

  const auto listing = shell.invoke("list_auth_storage_entries");
  EXPECT_EQ(listing["ok"], true) << listing;
  EXPECT_EQ(listing["value"], nlohmann::json::array());
  shell.close_input();
  EXPECT_EQ(shell.wait(), 0);
}

}  // namespace
}  // namespace quillo
