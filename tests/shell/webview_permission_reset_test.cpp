// The web view permission reset: page origins, the per-origin media permission
// store that the engine consults, and the reset command on the headless backend.
#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/core/media_permissions.h"
#include "platform/headless/headless_backend.h"
#include "shell/main_window.h"
#include "shell/webview_permissions.h"

namespace quillo::shell {
namespace {

using nlohmann::json;
using platform::MediaDecision;
using platform::MediaKind;

TEST(WebviewPermissionOrigins, PageOrigins) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"app://localhost/index.html?settingsPopup=1", "app://localhost"},
      {"https://h5.example.com:8443/h5/page/privacy_policy", "https://h5.example.com:8443"},
      {"https://h5.example.com:443/h5/page/privacy_policy", "https://h5.example.com"},
      {"http://localhost:5173/", "http://localhost:5173"},
      {"http://localhost:80/", "http://localhost"},
      {"HTTPS://H5.Example.COM/x", "https://h5.example.com"},
      {"https://user:secret@h5.example.com:8443/x", "https://h5.example.com:8443"},
      {"https://h5.example.com?x=1", "https://h5.example.com"},
      {"https://h5.example.com#top", "https://h5.example.com"},
      {"https://h5.example.com:/x", "https://h5.example.com"},
      {"https://h5.example.com:08443/x", "https://h5.example.com:8443"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"  https://h5.example.com/  ", "https://h5.example.com"},
      {"about:blank", std::nullopt},
      {"file:///index.html", std::nullopt},
      {"data:text/html,hi", std::nullopt},
      {"", std::nullopt},
      {"index.html", std::nullopt},
      {"https://:8443/", std::nullopt},
      {"https:// /", std::nullopt},
      {"https://h5.example.com:x/", std::nullopt},
      {"https://h5.example.com:-1/", std::nullopt},
      {"https://h5.example.com:70000/", std::nullopt},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(platform::url_origin(url), origin) << url;
}

TEST(WebviewPermissionOrigins, ListPerWindow) {
  using List = std::vector<std::string>;
  EXPECT_EQ(webview_permission_origins("app://localhost/index.html", "app://localhost"),
            (List{"app://localhost", "http://localhost:5173"}));
  EXPECT_EQ(webview_permission_origins("https://h5.example.com:8443/p", "app://localhost"),
            (List{"https://h5.example.com:8443", "app://localhost", "http://localhost:5173"}));
  EXPECT_EQ(webview_permission_origins("https://h5.example.com:443/p", "app://localhost"),
            (List{"https://h5.example.com", "app://localhost", "http://localhost:5173"}));
  EXPECT_EQ(webview_permission_origins("http://localhost:5173/index.html", "app://localhost"),
            (List{"http://localhost:5173", "app://localhost"}));
  EXPECT_EQ(webview_permission_origins("about:blank", "app://localhost"),
            (List{"app://localhost", "http://localhost:5173"}));
}

TEST(WebviewPermissionStore, CaptureRequestsAnswerFromTheStore) {
  platform::MediaPermissionStore store;
  constexpr const char* app = "app://localhost";
  EXPECT_EQ(store.decision(app, MediaKind::Microphone), std::nullopt);

  // The default state lets the request through and remembers it.
  EXPECT_TRUE(store.answer_capture_request(app, true, false));
  EXPECT_EQ(store.decision(app, MediaKind::Microphone), MediaDecision::Allow);
  EXPECT_EQ(store.decision(app, MediaKind::Camera), std::nullopt);

  // A refusal stays in force, for that origin and kind only.
  store.record(app, MediaKind::Camera, MediaDecision::Deny);
  EXPECT_FALSE(store.answer_capture_request(app, false, true));
  EXPECT_FALSE(store.answer_capture_request(app, true, true));
  EXPECT_TRUE(store.answer_capture_request(app, true, false));
  EXPECT_TRUE(store.answer_capture_request("https://h5.example.com", false, true));

  // A refused combined request records nothing for the other kind.
  store.record("https://h5.example.com", MediaKind::Microphone, MediaDecision::Deny);
  store.reset("https://h5.example.com", MediaKind::Camera);
  EXPECT_FALSE(store.answer_capture_request("https://h5.example.com", true, true));
  EXPECT_EQ(store.decision("https://h5.example.com", MediaKind::Camera), std::nullopt);

  // Reset: back to the default, so the next request goes through again.
  store.reset(app, MediaKind::Camera);
  EXPECT_EQ(store.decision(app, MediaKind::Camera), std::nullopt);
  EXPECT_EQ(store.decision(app, MediaKind::Microphone), MediaDecision::Allow);
  EXPECT_TRUE(store.answer_capture_request(app, false, true));
  EXPECT_EQ(store.decision(app, MediaKind::Camera), MediaDecision::Allow);
}

class WebviewPermissionReset : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<platform::headless::HeadlessBackend>();
    backend_ = backend.get();
    platform::AppBuilder builder;
    app_ = std::move(*builder.build(std::move(backend), {"奎洛", "1.4.3", "com.vellik.quillo.desktop"}, {}));
  }
  void TearDown() override {
    for (const char* origin : kOrigins) {
      store().reset(origin, MediaKind::Microphone);
      store().reset(origin, MediaKind::Camera);
    }
  }
  static platform::MediaPermissionStore& store() { return platform::media_permissions(); }
  Result<json> reset(json args = json::object()) {
    return reset_windows_webview_permission_cache(
        *app_, {"main", "app://localhost", "reset_windows_webview_permission_cache", std::move(args)});
  }
  void record_everywhere(MediaDecision decision) {
    for (const char* origin : kOrigins) {
      store().record(origin, MediaKind::Microphone, decision);
      store().record(origin, MediaKind::Camera, decision);
    }
  }

  static constexpr const char* kOrigins[] = {"app://localhost", "http://localhost:5173", "https://h5.example.com:8443",
                                             "https://other.example.com"};
  platform::headless::HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<platform::App> app_;
};

TEST_F(WebviewPermissionReset, ClearsTheDecisionsOfEveryWindowsOrigins) {
  ASSERT_TRUE(create_main_window(*app_));
  platform::WindowOptions agreement;
  agreement.label = "modal-privacyAgreement";
  agreement.url = "https://h5.example.com:8443/h5/page/privacy_policy";
  ASSERT_TRUE(app_->backend().create_window(agreement));
  record_everywhere(MediaDecision::Deny);
  ASSERT_FALSE(store().answer_capture_request("app://localhost", true, false));

  EXPECT_EQ(reset(), json(true));
  // In effect as soon as the command has answered.
  for (const char* origin : {"app://localhost", "http://localhost:5173", "https://h5.example.com:8443"}) {
    EXPECT_EQ(store().decision(origin, MediaKind::Microphone), std::nullopt) << origin;
    EXPECT_EQ(store().decision(origin, MediaKind::Camera), std::nullopt) << origin;
  }
  // No window shows this origin: its decisions stay.
  EXPECT_EQ(store().decision("https://other.example.com", MediaKind::Camera), MediaDecision::Deny);
  EXPECT_TRUE(store().answer_capture_request("app://localhost", true, true));
}

TEST_F(WebviewPermissionReset, OnlyTheShownPagesOriginsAreReset) {
  ASSERT_TRUE(create_main_window(*app_));
  record_everywhere(MediaDecision::Allow);
  EXPECT_EQ(reset({{"app", "ignored"}}), json(true));
  EXPECT_EQ(store().decision("app://localhost", MediaKind::Microphone), std::nullopt);
  EXPECT_EQ(store().decision("http://localhost:5173", MediaKind::Camera), std::nullopt);
  EXPECT_EQ(store().decision("https://h5.example.com:8443", MediaKind::Microphone), MediaDecision::Allow);
}

TEST_F(WebviewPermissionReset, WithoutWindowsAnswersFalseAndKeepsDecisions) {
  record_everywhere(MediaDecision::Deny);
  EXPECT_EQ(reset(), json(false));
  EXPECT_EQ(store().decision("app://localhost", MediaKind::Microphone), MediaDecision::Deny);

  ASSERT_TRUE(create_main_window(*app_));
  backend_->close_all_windows();
  EXPECT_EQ(reset(), json(false));
  EXPECT_EQ(store().decision("app://localhost", MediaKind::Camera), MediaDecision::Deny);
}

}  // namespace
}  // namespace quillo::shell
