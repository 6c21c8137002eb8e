// The framework core on the headless backend: request routing, events, channels
// and the answer-exactly-once contract.
#include <gtest/gtest.h>

#include <optional>

#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"
#include "platform/plugins/core_plugins.h"

namespace quillo::platform {
namespace {

// Keeps the backend's reports in arrival order, so that tests can compare whole sequences and not
// just single messages.
struct Recorder final : headless::HeadlessObserver {
  std::vector<std::pair<std::string, nlohmann::json>> delivered_messages;
  std::vector<std::pair<std::string, bool>> window_changes;
  int ready_count = 0;
  void window_changed(const WindowState& state, bool closed) override {
    window_changes.emplace_back(state.label, closed);
  }
  void delivered(const std::string& label, const nlohmann::ordered_json& message) override {
    // Converting to plain json sorts the object keys, so a comparison does not depend on the order
    // in which the sender wrote them.
    delivered_messages.emplace_back(label, nlohmann::json(message));
  }
  void ready() override { ++ready_count; }
};

class AppRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<headless::HeadlessBackend>(recorder);
    // Taken before the move into build, which leaves the unique_ptr empty. The tests reach the
    // headless backend through this pointer later.
    backend_ = backend.get();
    AppBuilder builder;
    builder.plugin(plugins::app_plugin()).plugin(plugins::event_plugin()).plugin(plugins::unavailable_plugin("dialog"));
    // Receives commands without a plugin prefix. Its "not found" text is what the routing cases
    // for Echo and nope expect.
    builder.invoke_handler([](App&, InvokeRequest request, Responder responder) {
      if (request.cmd == "echo") return responder.resolve(request.args);
      responder.reject("Command " + request.cmd + " not found");
    });
    auto app = builder.build(std::move(backend), AppInfo{"奎洛", "1.4.3", "com.vellik.quillo.desktop"}, {});
    ASSERT_TRUE(app);
    app_ = std::move(*app);
    for (const char* label : {"main", "modal-settings"}) ASSERT_TRUE(backend_->create_window({.label = label}));
  }

  // Sends one request and returns its answer. The callback writes to the local `answer`, so the
  // reply has to come before invoke returns; a command that answers later from the loop cannot be
  // tested through this helper.
  Reply call(std::string cmd, nlohmann::json args = nlohmann::json::object(), std::string window = "main") {
    std::optional<Reply> answer;
    app_->invoke({window, "app://localhost", std::move(cmd), std::move(args)},
                 Responder([&](Reply r) { answer = std::move(r); }));
    EXPECT_TRUE(answer) << "no synchronous answer";
    return answer.value_or(Reply::failure("none"));
  }

  // Created with the fixture, before SetUp hands it to the backend. Members are destroyed in
  // reverse order, so app_ goes before the fixture lets go of the recorder.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  headless::HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<App> app_;
};

TEST_F(AppRouting, RoutesByName) {
  struct Case {
    const char* cmd;
    bool ok;
    nlohmann::json expected;
  };
  // Names match with their case, in the handler as well as in a plugin. A plugin prefix without a
  // bar is an unknown command, an unregistered plugin has its own text, and the dialog placeholder
  // from SetUp refuses by naming the full command.
  const Case cases[] = {
      {"echo", true, nlohmann::json::object()},
      {"Echo", false, "Command Echo not found"},
      {"nope", false, "Command nope not found"},
      {"plugin:app|version", true, "1.4.3"},
      {"plugin:app|name", true, "奎洛"},
      {"plugin:app|identifier", true, "com.vellik.quillo.desktop"},
      {"plugin:app|Version", false, "Command plugin:app|Version not found"},
      {"plugin:app", false, "Command plugin:app not found"},
      {"plugin:nothing|x", false, "plugin nothing not found"},
      {"plugin:dialog|ask", false, "Command plugin:dialog|ask is not available in this build"},
  };
  for (const auto& c : cases) {
    const Reply reply = call(c.cmd);
    EXPECT_EQ(reply.ok, c.ok) << c.cmd;
    EXPECT_EQ(reply.ok ? nlohmann::json(reply.value) : nlohmann::json(reply.error), c.expected) << c.cmd;
  }
}

TEST_F(AppRouting, EventsReachTheirWindows) {
  ASSERT_TRUE(call("plugin:event|emit", {{"event", "zq:ui-settings-updated"}, {"payload", {{"theme", "dark"}}}}).ok);
  ASSERT_TRUE(call("plugin:event|emit_to", {{"target", "modal-settings"}, {"event", "zq:x"}, {"payload", 1}}).ok);
  // Addressing a window that does not exist succeeds and delivers nothing, so the list below has
  // three entries: two from emit, one from the first emit_to.
  ASSERT_TRUE(call("plugin:event|emit_to", {{"target", "no-such-window"}, {"event", "zq:x"}}).ok);
  const nlohmann::json everyone = {
      {"kind", "event"}, {"event", "zq:ui-settings-updated"}, {"payload", {{"theme", "dark"}}}};
  const decltype(recorder->delivered_messages) expected = {
      {"main", everyone},
      {"modal-settings", everyone},
      {"modal-settings", {{"kind", "event"}, {"event", "zq:x"}, {"payload", 1}}}};
  EXPECT_EQ(recorder->delivered_messages, expected);

  const Reply bad = call("plugin:event|emit", {{"event", 7}});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error,
            "invalid args `event` for command `plugin:event|emit`: invalid type: integer `7`, expected a string");
}

TEST_F(AppRouting, ChannelArguments) {
  // A channel argument is a string: the prefix followed by decimal digits. "__CHANNEL__:42" gives
  // id 42; a missing number, trailing letters, a minus sign, a bare "42" and non-string values are
  // refused.
  auto channel = app_->channel_from_arg("main", "__CHANNEL__:42");
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->id(), 42);
  for (const nlohmann::json& bad :
       {nlohmann::json("__CHANNEL__:"), nlohmann::json("__CHANNEL__:4x"), nlohmann::json("__CHANNEL__:-1"),
        nlohmann::json("42"), nlohmann::json(42), nlohmann::json(nullptr)})
    EXPECT_FALSE(app_->channel_from_arg("main", bad)) << bad;

  // Messages are posted to the loop; they arrive in order once it runs.
  channel->send({{"event", "Started"}});
  channel->send({{"event", "Finished"}});
  // Posted behind the two sends, so the loop delivers Started and Finished before it reaches the
  // exit. run then returns the 0 given here.
  app_->loop().post([this] { app_->loop().exit(0); });
  backend_->loop().post([] {});
  EXPECT_EQ(dynamic_cast<headless::HeadlessLoop&>(backend_->loop()).run(), 0);
  ASSERT_EQ(recorder->delivered_messages.size(), 2u);
  EXPECT_EQ(recorder->delivered_messages[0].second,
            (nlohmann::json{{"kind", "channel"}, {"id", 42}, {"message", {{"event", "Started"}}}}));
  EXPECT_EQ(recorder->delivered_messages[1].second["message"]["event"], "Finished");
}

TEST(Responder, AnswersExactlyOnceAndNeverSilently) {
  std::vector<Reply> replies;
  {
    // Copies share one answer: the copy's resolve counts and the later reject on the original is
    // ignored. The inner scopes end the responders' lives before the replies are counted, because
    // the answer for a dropped command comes on destruction.
    Responder responder([&](Reply r) { replies.push_back(std::move(r)); });
    Responder copy = responder;
    copy.resolve(1);
    responder.reject("late");
  }
  {
    Responder dropped([&](Reply r) { replies.push_back(std::move(r)); });
  }
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_TRUE(replies[0].ok);
  EXPECT_EQ(replies[1].error, "command was dropped without an answer");
}

TEST(ManagedState, OneValuePerType) {
  StateRegistry registry;
  registry.manage(std::make_shared<int>(7));
  EXPECT_EQ(registry.get<int>(), 7);
  EXPECT_FALSE(registry.has<double>());
  // EXPECT_DEATH runs its statement in a child process, so the registry in this process still
  // holds just the 7.
  EXPECT_DEATH(registry.manage(std::make_shared<int>(8)), "already managed");
  EXPECT_DEATH(registry.get<double>(), "used before it was managed");
}

}  // namespace
}  // namespace quillo::platform
