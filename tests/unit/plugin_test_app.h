#pragma once
// An application with the framework plugins and permission tables of the real
// executable, on the headless backend, with what the backend reports recorded.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <optional>

#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"
#include "platform/plugins/plugins.h"
#include "support/temp_dir.h"

namespace quillo::platform::testing_support {

struct Recorder final : headless::HeadlessObserver {
  std::vector<std::pair<std::string, nlohmann::json>> delivered_messages;
  std::vector<nlohmann::json> dialogs;
  std::vector<std::pair<std::string, std::vector<std::string>>> spawns;
  std::vector<Notification> notifications;
  // Set to keep dialogs open for the test to answer.
  bool answer_dialogs_later = false;

  void window_changed(const WindowState&, bool) override {}
  void delivered(const std::string& label, const nlohmann::ordered_json& message) override {
    delivered_messages.emplace_back(label, nlohmann::json(message));
  }
  void ready() override {}
  bool dialog_opened(const nlohmann::ordered_json& dialog) override {
    dialogs.push_back(nlohmann::json(dialog));
    return answer_dialogs_later;
  }
  void notified(const Notification& notification) override { notifications.push_back(notification); }
  void spawned(const std::string& program, const std::vector<std::string>& arguments) override {
    spawns.emplace_back(program, arguments);
  }
  // The events delivered to `label` under `event`, payloads only.
  std::vector<nlohmann::json> events(const std::string& label, const std::string& event) const {
    std::vector<nlohmann::json> payloads;
    for (const auto& [window, message] : delivered_messages)
      if (window == label && message.value("event", "") == event) payloads.push_back(message["payload"]);
    return payloads;
  }
};

class PluginApp : public ::testing::Test {
 protected:
  static constexpr const char* kAppOrigin = "app://localhost";

  void SetUp() override {
    // The app folders live in a fresh temporary home for every test.
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      saved_env_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("XDG_CACHE_HOME", (home_.path() / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);

    auto backend = std::make_unique<headless::HeadlessBackend>(recorder);
    backend_ = backend.get();
    AppBuilder builder;
    auto permissions = Permissions::compiled_in();
    ASSERT_TRUE(permissions) << permissions.error();
    ASSERT_TRUE(plugins::install_framework_plugins(builder, std::move(*permissions)));
    auto app = builder.build(std::move(backend), AppInfo{"奎洛", "1.4.3", "com.vellik.quillo.desktop"}, {});
    ASSERT_TRUE(app);
    app_ = std::move(*app);
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_env_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  std::filesystem::path cache_dir() const { return home_.path() / "cache" / "com.vellik.quillo.desktop"; }
  std::filesystem::path data_dir() const { return home_.path() / "data" / "com.vellik.quillo.desktop"; }

  void open_window(const std::string& label, WindowOptions options = {}) {
    options.label = label;
    if (options.url.empty()) options.url = "app://localhost/index.html";
    ASSERT_TRUE(backend_->create_window(options)) << label;
  }
  WindowState state(const std::string& label) { return backend_->find_window(label)->state(); }

  // A request answered synchronously.
  Reply call(const std::string& cmd, nlohmann::json args = nlohmann::json::object(), const std::string& window = "main",
             const std::string& origin = kAppOrigin) {
    std::optional<Reply> answer = call_async(cmd, std::move(args), window, origin);
    EXPECT_TRUE(answer) << cmd << ": no synchronous answer";
    return answer.value_or(Reply::failure("no answer"));
  }
  // A request that may be answered later: the answer lands in the returned slot.
  std::shared_ptr<std::optional<Reply>> call_later(const std::string& cmd, nlohmann::json args,
                                                   const std::string& window = "main") {
    auto slot = std::make_shared<std::optional<Reply>>();
    app_->invoke({window, kAppOrigin, cmd, std::move(args)}, Responder([slot](Reply r) { *slot = std::move(r); }));
    return slot;
  }
  // Runs posted tasks until none is left.
  void drain() { dynamic_cast<headless::HeadlessLoop&>(app_->loop()).run_pending(); }
  // Runs `body` inside the application's event loop, where the backend reports
  // window changes to the application (resizes, focus, close requests).
  int running(const std::function<void()>& body) {
    app_->loop().post([&] {
      body();
      app_->loop().exit(0);
    });
    return app_->run();
  }
  std::string error_of(const Reply& reply) { return reply.ok ? "<ok: " + reply.value.dump() + ">" : reply.error; }

  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  headless::HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<App> app_;
  quillo::testing::TempDir home_;

 private:
  std::optional<Reply> call_async(const std::string& cmd, nlohmann::json args, const std::string& window,
                                  const std::string& origin) {
    std::optional<Reply> answer;
    app_->invoke({window, origin, cmd, std::move(args)}, Responder([&](Reply r) { answer = std::move(r); }));
    return answer;
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

}  // namespace quillo::platform::testing_support
