// The shell's dispatcher: names, argument decoding and its failure texts, modes.
#include <gtest/gtest.h>

#include <future>

#include "context/app_context.h"
#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"
#include "shell/commands.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quillo {
namespace {

using nlohmann::json;
using platform::Reply;
using namespace shell;

// Builds a real app on the headless backend with the shell's own invoke handler, so requests pass
// through the same parsing, origin check and decoding as in the program. The loop is never run
// here; answers have to arrive without it.
class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::AppBuilder builder;
    builder.invoke_handler(app_invoke_handler_entry);
    app_ = std::move(*builder.build(std::make_unique<platform::headless::HeadlessBackend>(), {}, {}));
  }

  // Sends one request the way the driver would (strict parse of the raw args text).
  std::future<Reply> send(const std::string& cmd, const std::string& args_text = "{}",
                          const std::string& origin = "app://localhost") {
    // The command name is dumped as JSON, which escapes it, while the arguments are pasted in as
    // raw text. That lets tests send what a json value could not hold, such as a repeated key.
    auto request = platform::parse_invoke_message(R"({"cmd":)" + json(cmd).dump() + R"(,"args":)" + args_text + "}");
    EXPECT_TRUE(request) << request.error();
    // Window and origin are filled in after parsing; they are not part of the message text that a
    // page supplies.
    request->window = "main";
    request->origin = origin;
    // The promise is shared with the responder because the answer may come after this function has
    // returned. A second answer would make set_value throw instead of passing unnoticed.
    auto answered = std::make_shared<std::promise<Reply>>();
    auto future = answered->get_future();
    app_->invoke(std::move(*request),
                 platform::Responder([answered](Reply reply) { answered->set_value(std::move(reply)); }));
    return future;
  }

  // Blocks until the command answers, without a time limit: a command that never answers hangs the
  // test. Use send where the wait has to be bounded.
  Reply call(const std::string& cmd, const std::string& args_text = "{}",
             const std::string& origin = "app://localhost") {
    return send(cmd, args_text, origin).get();
  }

  std::unique_ptr<platform::App> app_;
};

TEST_F(Dispatcher, NamesMatchExactly) {
  // Pins the size of the command table, so adding or removing a command needs an edit here.
  EXPECT_EQ(app_command_names().size(), 36u);
  EXPECT_EQ(call("Get_app_instance_profile").error, "Command Get_app_instance_profile not found");
  // The trailing blank is part of the name and is echoed, which is why the expected text has two
  // blanks before "not found".
  EXPECT_EQ(call("load_runtime_secret_payload ").error, "Command load_runtime_secret_payload  not found");
  EXPECT_EQ(call("nope").error, "Command nope not found");
}

TEST_F(Dispatcher, ArgumentFailureTexts) {
  struct Case {
    const char* cmd;
    const char* args;
    const char* error;
  };
  // Pins the complete texts. 9223372036854775808 is 2^63, one more than an i64 holds, and is
  // reported as an invalid value, whereas 3.0 is an invalid type although it is whole. A repeated
  // `count` is refused rather than resolved to the last one.
  const Case cases[] = {
      {"set_macos_dock_badge", R"({})",
       "invalid args `count` for command `set_macos_dock_badge`: command set_macos_dock_badge missing required key "
       "count"},
      {"set_macos_dock_badge", R"({"count":2.5})",
       "invalid args `count` for command `set_macos_dock_badge`: invalid type: floating point `2.5`, expected i64"},
      {"set_macos_dock_badge", R"({"count":"3"})",
       "invalid args `count` for command `set_macos_dock_badge`: invalid type: string \"3\", expected i64"},
      {"set_macos_dock_badge", R"({"count":9223372036854775808})",
       "invalid args `count` for command `set_macos_dock_badge`: invalid value: integer `9223372036854775808`, "
       "expected i64"},
      {"set_macos_dock_badge", R"({"count":3.0})",
       "invalid args `count` for command `set_macos_dock_badge`: invalid type: floating point `3.0`, expected i64"},
      {"set_macos_dock_badge", R"({"count":null})",
       "invalid args `count` for command `set_macos_dock_badge`: invalid type: null, expected i64"},
      {"set_macos_dock_badge", R"({"count":1,"count":2})",
       "invalid args `count` for command `set_macos_dock_badge`: duplicate field `count`"},
      {"show_macos_notification", R"({"title":null,"body":"b"})",
       "invalid args `title` for command `show_macos_notification`: invalid type: null, expected a string"},
      {"show_macos_notification", R"({"title":"t"})",
       "invalid args `body` for command `show_macos_notification`: command show_macos_notification missing required "
       "key body"},
      // Decoding stops at the first failure, in the command's order.
      {"show_macos_notification", R"({"body":1})",
       "invalid args `title` for command `show_macos_notification`: command show_macos_notification missing required "
       "key title"},
      {"show_macos_notification", R"({"title":"t","body":"b","playSound":"yes"})",
       "invalid args `playSound` for command `show_macos_notification`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"get_macos_media_permission_status", R"({"kind":["camera"]})",
       "invalid args `kind` for command `get_macos_media_permission_status`: invalid type: sequence, expected a "
       "string"},
  };
  for (const auto& c : cases) {
    const Reply reply = call(c.cmd, c.args);
    EXPECT_FALSE(reply.ok) << c.cmd << " " << c.args;
    EXPECT_EQ(reply.error, c.error) << c.args;
  }
}

TEST_F(Dispatcher, AcceptedArguments) {
  struct Case {
    const char* cmd;
    const char* args;
    json value;
  };
  // Members a command does not know are ignored, even when they contain a repeated key as `extra`
  // does. An optional argument may be null, and commands without arguments take `null` in place of
  // an object. The value false shows that the call was decoded and answered, not that the action
  // took place.
  const Case cases[] = {
      {"set_macos_dock_badge", R"({"count":-5})", false},
      {"set_macos_dock_badge", R"({"count":9223372036854775807})", false},
      {"show_macos_notification", R"({"title":"t","body":"b"})", false},
      {"show_macos_notification", R"({"title":"t","body":"b","playSound":null,"extra":{"x":1,"x":2}})", false},
      {"show_macos_dev_notification", R"({"title":"","body":"","playSound":true})", false},
      {"get_macos_media_permission_status", R"({"kind":"microphone"})", "unsupported"},
      {"get_macos_media_permission_status", R"({"kind":"anything"})", "unsupported"},
      {"request_macos_media_permission", R"({"kind":"camera"})", false},
      {"open_macos_privacy_settings", R"({"kind":"camera"})", false},
      {"can_use_macos_user_notifications", R"({"ignored":1})", false},
      {"open_macos_notification_settings", "null", false},
      {"request_macos_notification_permission", "{}", false},
      {"load_runtime_secret_payload", R"({"anything":true})", context::build_settings().runtime_config_payload},
  };
  for (const auto& c : cases) {
    const Reply reply = call(c.cmd, c.args);
    // Stops at the first failure, since the value of a failed reply says nothing about the case.
    ASSERT_TRUE(reply.ok) << c.cmd << " " << c.args << ": " << reply.error;
    EXPECT_EQ(reply.value, c.value) << c.cmd << " " << c.args;
  }
  const json summary = call("get_macos_notification_settings_summary").value;
  EXPECT_EQ(summary, (json{{"available", false},
                           {"authorization_status", "unsupported"},
                           {"alert_setting", "unknown"},
                           {"sound_setting", "unknown"},
                           {"badge_setting", "unknown"},
                           {"notification_center_setting", "unknown"},
                           {"alert_style", "unknown"}}));
}

TEST_F(Dispatcher, OnlyAppOriginPages) {
  for (const char* origin : {"https://example.com", "http://app.localhost", "null", ""}) {
    const Reply reply = call("load_runtime_secret_payload", "{}", origin);
    EXPECT_EQ(reply.error, "Command load_runtime_secret_payload not allowed by ACL") << origin;
  }
}

TEST_F(Dispatcher, RequestsOverTheBoundAreRefusedBeforeParsing) {
  // Head and tail enclose a string argument, so the message can be padded to an exact length and
  // still be valid JSON.
  const std::string head = R"({"cmd":"set_macos_dock_badge","args":{"count":")", tail = R"("}})";
  // The padding is the bound less the fixed parts, which makes the whole text 16777216 bytes long.
  // The bound is inclusive: this one must still parse.
  const std::string at_bound = head + std::string(platform::kMaxRequestBytes - head.size() - tail.size(), 'x') + tail;
  ASSERT_EQ(at_bound.size(), platform::kMaxRequestBytes);
  EXPECT_TRUE(platform::parse_invoke_message(at_bound));
  // One byte more fails, even where the text is not JSON at all.
  for (const std::string& over :
       {head + std::string(platform::kMaxRequestBytes - head.size() - tail.size() + 1, 'x') + tail,
        std::string(platform::kMaxRequestBytes + 1, '{')})
    EXPECT_EQ(platform::parse_invoke_message(over).error(), "invalid request: request is larger than 16777216 bytes");
}

TEST_F(Dispatcher, LongValuesAreCutInFailureTexts) {
  const auto repeat = [](std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  // The part of the text before the quoted value; each case adds its shortened value and the
  // common ending.
  const std::string prefix = "invalid args `count` for command `set_macos_dock_badge`: invalid type: string \"";
  // The cut is at 100 bytes of the raw value. In the third case "b" and 49 two-byte characters
  // make 99 bytes, and a fiftieth would end at 101, so it is dropped whole. In the last case 100
  // line breaks are kept and each is then written as two characters, giving 200.
  struct Case {
    std::string value;
    std::string quoted;  // as the text quotes it
  } cases[] = {
      {std::string(5'000'000, 'a'), std::string(100, 'a') + "…"},
      {std::string(100, 'c'), std::string(100, 'c')},          // at the cut: whole
      {"b" + repeat("é", 2000), "b" + repeat("é", 49) + "…"},  // never inside a character
      {repeat("\n", 300), repeat("\\n", 100) + "…"},           // cut before escaping
  };
  for (const auto& c : cases) {
    const Reply reply = call("set_macos_dock_badge", json({{"count", c.value}}).dump());
    EXPECT_EQ(reply.error, prefix + c.quoted + "\", expected i64");
  }
}

// Every window lists the store at start; sticker downloads from a server that
// stalls must not keep it waiting, however many there are.
TEST_F(Dispatcher, StalledDownloadsDoNotHoldUpStorage) {
  // Both folders are redirected before the app is built, so the store starts empty and the user's
  // own data is not touched.
  testing::TempDir home;
  testing::ScopedEnv data("XDG_DATA_HOME", (home.path() / "data").c_str());
  testing::ScopedEnv cache("XDG_CACHE_HOME", (home.path() / "cache").c_str());
  platform::AppBuilder builder;
  builder.invoke_handler(app_invoke_handler_entry);
  // Replaces the app from SetUp with one that has a name and an identifier.
  app_ = std::move(*builder.build(std::make_unique<platform::headless::HeadlessBackend>(),
                                  {"quillo", "1.4.3", "com.vellik.quillo.desktop"}, {}));
  testing::LoopbackServer server;
  server.route("/sticker.png", {.stall_before_headers = std::chrono::seconds(20)});

  std::vector<std::future<Reply>> downloads;
  // Sixteen different asset ids at one address make sixteen separate requests. The wait that
  // follows lets at least two reach the server, so that the listing is sent while downloads are
  // really stalled.
  for (int i = 0; i < 16; ++i)
    downloads.push_back(send("cache_emoji_asset", R"({"userId":"u","packId":"p","assetId":"a)" + std::to_string(i) +
                                                      R"(","remoteUrl":")" + server.url("/sticker.png") + R"("})"));
  while (server.requests("/sticker.png") < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  const auto start = std::chrono::steady_clock::now();
  auto listing = send("list_auth_storage_entries");
  // Held up behind the downloads, the listing would wait out their 20 s stall; 10 s is
  // far more than a loaded sanitizer build needs to read the store.
  const bool answered = listing.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // An EXPECT and not an ASSERT: the server still has to be stopped and the futures collected when
  // the listing was late.
  EXPECT_TRUE(answered) << "the listing waited "
                        << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s";
  server.stop();  // the stalled downloads fail at once
  for (auto& download : downloads) EXPECT_FALSE(download.get().ok);
  // Read only after the server has stopped, so that a listing that was held up can finish and the
  // test ends with a failure instead of waiting further.
  const Reply reply = listing.get();
  EXPECT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, nlohmann::ordered_json::array());
}

TEST_F(Dispatcher, EveryCommandAnswersOnce) {
  // Each of the 36 answers (a value or a text), whatever its mode or body.
  for (std::string_view name : app_command_names()) {
    const Reply reply = call(std::string(name));
    EXPECT_TRUE(reply.ok || !reply.error.empty()) << name;
  }
}

}  // namespace
}  // namespace quillo
