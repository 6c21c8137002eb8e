// The framework plugins on the headless backend: what each command does to windows,
// files, dialogs and programs, and what it answers when it cannot.
#include <gtest/gtest.h>

#include "common/log.h"

#include <fstream>

#include "common/base64.h"
#include "platform/core/launch.h"
#include "platform/plugins/plugin_support.h"
#include "plugin_test_app.h"

namespace quillo::platform {
namespace {

using nlohmann::json;
using testing_support::PluginApp;

// Starts each test with a `main` window that cannot be resized and opens at its minimum size of
// 320 by 530. The maximize and resize tests depend on that, and calls that name no window act on
// it.
class Plugins : public PluginApp {
 protected:
  void SetUp() override {
    PluginApp::SetUp();
    open_window("main", {.inner_size = {320, 530}, .min_size = Size{320, 530}, .resizable = false});
  }
};

// Every listed command reaches a plugin that either has a body for it or says that
// this build has none: nothing is accepted silently and nothing is "not found".
TEST_F(Plugins, EveryListedCommandHasABodyOrSaysItIsUnavailable) {
  // The complete list of commands that are permitted but have no body. Giving one a body means
  // removing it here, since the loop expects the exact refusal for each entry.
  const std::set<std::string> unavailable = {"plugin:app|bundle_type",
                                             "plugin:app|framework_version",
                                             "plugin:app|register_listener",
                                             "plugin:app|remove_listener",
                                             "plugin:fs|fstat",
                                             "plugin:fs|open",
                                             "plugin:fs|read",
                                             "plugin:fs|read_text_file_lines",
                                             "plugin:fs|read_text_file_lines_next",
                                             "plugin:fs|seek",
                                             "plugin:fs|unwatch",
                                             "plugin:fs|watch",
                                             "plugin:fs|write",
                                             "plugin:notification|batch",
                                             "plugin:notification|cancel",
                                             "plugin:notification|check_permissions",
                                             "plugin:notification|create_channel",
                                             "plugin:notification|delete_channel",
                                             "plugin:notification|get_active",
                                             "plugin:notification|get_pending",
                                             "plugin:notification|list_channels",
                                             "plugin:notification|register_action_types",
                                             "plugin:notification|register_listener",
                                             "plugin:notification|remove_active",
                                             "plugin:notification|show",
                                             "plugin:webview|create_webview",
                                             "plugin:webview|internal_toggle_devtools"};
  // Families in which each permitted command is unavailable, so they need no listing one by one.
  const std::set<std::string> unavailable_families = {"image", "menu", "resources", "tray"};
  for (const auto& cmd : app_->permissions()->allowed_commands()) {
    // The 7 skips `plugin:`. For `plugin:fs|stat` the bar is at index 9, so two characters are
    // taken: "fs".
    const std::string family = cmd.substr(7, cmd.find('|') - 7);
    // Harmless arguments: a window that does not exist, so no command acts.
    auto answer = call_later(cmd, {{"label", "nowhere"}});
    // Some commands answer from a later turn of the loop, so the pending work is run before the
    // answer is read.
    drain();
    ASSERT_TRUE(*answer) << cmd << " never answered";
    // A success counts as an empty error, so one comparison covers both outcomes below.
    const std::string error = (*answer)->ok ? "" : (*answer)->error;
    if (unavailable.contains(cmd) || unavailable_families.contains(family)) {
      EXPECT_EQ(error, "Command " + cmd + " is not available in this build");
      continue;
    }
    // Any other failure is accepted, for example a missing argument or an unknown window: it
    // proves that the command reached its body.
    EXPECT_EQ(error.find("is not available"), std::string::npos) << cmd;
    EXPECT_NE(error, "Command " + cmd + " not found") << cmd;
    EXPECT_EQ(error.find("plugin " + family + " not found"), std::string::npos) << cmd;
  }
}

TEST_F(Plugins, PageLogRecordsReachTheShellsLog) {
  std::vector<std::string> records;
  // The sink writes into the local vector through a reference, as "level target message" with the
  // shell's numeric level.
  log::set_sink([&](log::Level level, std::string_view target, std::string_view message) {
    records.push_back(std::to_string(static_cast<int>(level)) + " " + std::string(target) + " " + std::string(message));
  });
  ASSERT_TRUE(call("plugin:log|log", {{"level", 5}, {"message", "boom"}, {"location", "app.js:3"}}).ok);
  ASSERT_TRUE(call("plugin:log|log", {{"level", 3}, {"message", "hi"}}).ok);
  // The page's levels run from 1 to 5. This call and the next one are refused, and neither may
  // leave a record.
  EXPECT_EQ(call("plugin:log|log", {{"level", 9}, {"message", "x"}}).error,
            "invalid args `level` for command `plugin:log|log`: expected a level from 1 to 5");
  EXPECT_FALSE(call("plugin:log|log", {{"level", 3}}).ok);
  // Removed while `records` is still alive, because the sink refers to it.
  log::set_sink(nullptr);
  // The page counts upwards with severity and the shell downwards: 5 becomes 0 and 3 becomes 2. A
  // location is appended to the target after a colon.
  EXPECT_EQ(records, (std::vector<std::string>{"0 webview:app.js:3 boom", "2 webview hi"}));
}

TEST_F(Plugins, WindowSettersAndQueries) {
  open_window("modal-settings", {.inner_size = {840, 840}});
  const json target = {{"label", "modal-settings"}};
  // Copies the target label and adds the value, so each setter below acts on the settings window
  // although `main` is the caller.
  const auto with_value = [&](json value) {
    json args = target;
    args["value"] = std::move(value);
    return args;
  };
  ASSERT_TRUE(call("plugin:window|set_min_size", with_value({{"width", 840}, {"height", 600}})).ok);
  ASSERT_TRUE(call("plugin:window|set_size", with_value({{"width", 900}, {"height", 650}})).ok);
  EXPECT_EQ(state("modal-settings").inner_size, (Size{900, 650}));
  // Below the minimum the window system keeps the minimum.
  ASSERT_TRUE(call("plugin:window|set_size", with_value({{"width", 100}, {"height", 100}})).ok);
  // 100 by 100 was asked for; each side is raised to the minimum of 840 by 600 set above. The
  // request itself still succeeds.
  EXPECT_EQ(state("modal-settings").inner_size, (Size{840, 600}));
  // Null takes the limit away altogether, which differs from a minimum of zero: the state holds no
  // value afterwards.
  ASSERT_TRUE(call("plugin:window|set_min_size", with_value(nullptr)).ok);
  EXPECT_EQ(state("modal-settings").min_size, std::nullopt);
  // A centre with a size takes the size in the same request; one without keeps the size.
  ASSERT_TRUE(call("plugin:window|center", with_value({{"width", 960}, {"height", 700}})).ok);
  EXPECT_EQ(state("modal-settings").inner_size, (Size{960, 700}));
  ASSERT_TRUE(call("plugin:window|center", with_value(nullptr)).ok);
  EXPECT_EQ(state("modal-settings").inner_size, (Size{960, 700}));
  // A physical size is accepted as well. With the headless scale factor of 1.0 its numbers equal
  // the logical ones.
  ASSERT_TRUE(
      call("plugin:window|set_max_size", with_value({{"type", "Physical"}, {"width", 1000}, {"height", 800}})).ok);
  EXPECT_EQ(state("modal-settings").max_size, (Size{1000, 800}));
  ASSERT_TRUE(call("plugin:window|set_position", with_value({{"x", 10}, {"y", 20}})).ok);
  // The answer uses floating-point numbers, and the label in `target` picks the window, not the
  // caller.
  EXPECT_EQ(call("plugin:window|inner_position", target).value, (json{{"x", 10.0}, {"y", 20.0}}));
  EXPECT_EQ(call("plugin:window|inner_size", target).value, (json{{"width", 960.0}, {"height", 700.0}}));

  // Setter and getter are listed in pairs because their names do not follow from each other:
  // set_decorations goes with is_decorated.
  struct Flag {
    const char* setter;
    const char* getter;
  };
  for (auto [setter, getter] : {Flag{"set_resizable", "is_resizable"},
                                {"set_decorations", "is_decorated"},
                                {"set_always_on_top", "is_always_on_top"},
                                {"set_enabled", "is_enabled"}}) {
    // False comes first so that each flag is seen to change both ways and ends on true, leaving
    // the window enabled and resizable for the steps below.
    for (bool value : {false, true}) {
      ASSERT_TRUE(call(std::string("plugin:window|") + setter, with_value(value)).ok) << setter;
      EXPECT_EQ(call(std::string("plugin:window|") + getter, target).value, value) << getter;
    }
  }
  // Without a label a command acts on the caller's own window.
  ASSERT_TRUE(call("plugin:window|set_shadow", {{"value", false}}, "modal-settings").ok);
  // The third argument of call names the calling window, so only that window may have lost its
  // shadow.
  EXPECT_FALSE(state("modal-settings").shadow);
  EXPECT_TRUE(state("main").shadow);

  ASSERT_TRUE(call("plugin:window|minimize", target).ok);
  EXPECT_EQ(call("plugin:window|is_minimized", target).value, true);
  ASSERT_TRUE(call("plugin:window|unminimize", target).ok);
  ASSERT_TRUE(call("plugin:window|hide", target).ok);
  EXPECT_EQ(call("plugin:window|is_visible", target).value, false);
  ASSERT_TRUE(call("plugin:window|show", target).ok);
  ASSERT_TRUE(call("plugin:window|set_focus", target).ok);
  EXPECT_EQ(call("plugin:window|is_focused", target).value, true);
  EXPECT_EQ(call("plugin:window|is_focused").value, false);  // one window has the focus
  // Two plain strings in braces make a JSON array here, not an object; the order is that in which
  // the windows were opened.
  EXPECT_EQ(call("plugin:window|get_all_windows").value, (json{"main", "modal-settings"}));
  EXPECT_EQ(call("plugin:window|title", target).value, "");
  EXPECT_EQ(call("plugin:window|theme").value, "light");
  EXPECT_EQ(call("plugin:window|scale_factor").value, 1.0);
}

TEST_F(Plugins, MaximizeFollowsTheWindowsOwnRules) {
  // The title bar's double click does nothing to a window that may not grow.
  ASSERT_TRUE(call("plugin:window|internal_toggle_maximize").ok);
  // `main` was opened as not resizable, and the request still counts as successful although
  // nothing changed.
  EXPECT_FALSE(state("main").maximized);
  // The explicit command ignores the resizable flag, unlike the title bar's one above.
  ASSERT_TRUE(call("plugin:window|toggle_maximize").ok);
  EXPECT_TRUE(state("main").maximized);
  ASSERT_TRUE(call("plugin:window|toggle_maximize").ok);
  EXPECT_FALSE(state("main").maximized);
  // Once the window may be resized, the same title bar command does maximize it.
  ASSERT_TRUE(call("plugin:window|set_resizable", {{"value", true}}).ok);
  ASSERT_TRUE(call("plugin:window|internal_toggle_maximize").ok);
  EXPECT_TRUE(state("main").maximized);
}

TEST_F(Plugins, UserAttentionUntilTheWindowIsFocused) {
  open_window("modal-about");  // takes the focus from main
  ASSERT_TRUE(call("plugin:window|request_user_attention", {{"value", "critical"}}).ok);
  EXPECT_EQ(state("main").attention, Attention::Critical);
  ASSERT_TRUE(call("plugin:window|request_user_attention", {{"value", nullptr}}).ok);
  // Null withdraws the request; the state then holds no value rather than a "none" kind.
  EXPECT_EQ(state("main").attention, std::nullopt);
  ASSERT_TRUE(call("plugin:window|request_user_attention", {{"value", "informational"}}).ok);
  // Focusing has to clear a pending request by itself, without a second call from the page.
  ASSERT_TRUE(call("plugin:window|set_focus").ok);
  EXPECT_EQ(state("main").attention, std::nullopt);
  // The names are compared with their case, so "Critical" is refused although "critical" is valid.
  EXPECT_EQ(error_of(call("plugin:window|request_user_attention", {{"value", "Critical"}})),
            "invalid args `value` for command `plugin:window|request_user_attention`: expected \"critical\", "
            "\"informational\" or null");
}

TEST_F(Plugins, MonitorsAndPositionsArePhysical) {
  // The single headless monitor, 1920 by 1080 at the origin. Its work area equals its full size,
  // as no panel takes any room.
  const json monitor = {
      {"name", "headless"},
      {"position", {{"x", 0.0}, {"y", 0.0}}},
      {"size", {{"width", 1920.0}, {"height", 1080.0}}},
      {"workArea", {{"position", {{"x", 0.0}, {"y", 0.0}}}, {"size", {{"width", 1920.0}, {"height", 1080.0}}}}},
      {"scaleFactor", 1.0}};
  EXPECT_EQ(call("plugin:window|primary_monitor").value, monitor);
  EXPECT_EQ(call("plugin:window|current_monitor").value, monitor);
  EXPECT_EQ(call("plugin:window|available_monitors").value, json::array({monitor}));
  // The right edge is exclusive: a width of 1920 covers x from 0 to 1919, so the next point
  // belongs to no monitor.
  EXPECT_EQ(call("plugin:window|monitor_from_point", {{"x", 1919}, {"y", 0}}).value, monitor);
  EXPECT_EQ(call("plugin:window|monitor_from_point", {{"x", 1920}, {"y", 0}}).value, nullptr);
  // Puts the window wholly outside the monitor. The current monitor is then null and does not fall
  // back to the primary one.
  ASSERT_TRUE(call("plugin:window|set_position", {{"value", {{"x", 5000}, {"y", 5000}}}}).ok);
  EXPECT_EQ(call("plugin:window|current_monitor").value, nullptr);
}

// Sends bad arguments to window commands and pins the error texts. A failure inside a value names
// the member after the argument, such as `width`, and a missing argument is told apart from one of
// the wrong type.
TEST_F(Plugins, WindowArgumentsAreCheckedBeforeAnythingChanges) {
  struct Case {
    const char* cmd;
    json args;
    std::string error;
  };
  const Case cases[] = {
      {"plugin:window|show", {{"label", "modal-nope"}}, "window `modal-nope` not found"},
      {"plugin:window|set_size",
       {{"value", {{"width", 10}}}},
       "invalid args `value` for command `plugin:window|set_size`: a size needs `width` and `height`"},
      {"plugin:window|set_size",
       {{"value", {{"width", -1}, {"height", 10}}}},
       "invalid args `value` for command `plugin:window|set_size`: a size cannot be negative"},
      {"plugin:window|set_size",
       {{"value", {{"width", "10"}, {"height", 10}}}},
       "invalid args `value` for command `plugin:window|set_size`: `width`: invalid type: string \"10\", expected a "
       "number"},
      {"plugin:window|set_size",
       {{"value", {{"type", "Device"}, {"width", 1}, {"height", 1}}}},
       "invalid args `value` for command `plugin:window|set_size`: `type`: expected \"Logical\" or \"Physical\""},
      {"plugin:window|center",
       {{"value", {{"width", -1}, {"height", 10}}}},
       "invalid args `value` for command `plugin:window|center`: a size cannot be negative"},
      {"plugin:window|set_size", json::object(),
       "invalid args `value` for command `plugin:window|set_size`: command plugin:window|set_size missing required key "
       "value"},
      {"plugin:window|set_resizable",
       {{"value", "yes"}},
       "invalid args `value` for command `plugin:window|set_resizable`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"plugin:window|set_title_bar_style",
       {{"value", "hidden"}},
       "invalid args `value` for command `plugin:window|set_title_bar_style`: expected \"visible\", \"transparent\" or "
       "\"overlay\""},
      {"plugin:window|show",
       {{"label", 7}},
       "invalid args `label` for command `plugin:window|show`: invalid type: integer `7`, expected a string"},
  };
  // A copy taken before the calls, since several cases try to change the size or the resizable
  // flag of `main`, which is the default target. A value that was half applied would show in the
  // comparison afterwards.
  const WindowState before = state("main");
  for (const auto& c : cases) EXPECT_EQ(error_of(call(c.cmd, c.args)), c.error) << c.cmd << " " << c.args;
  EXPECT_EQ(state("main").inner_size, before.inner_size);
  EXPECT_EQ(state("main").resizable, before.resizable);
}

// ---- creating windows ------------------------------------------------------------------

TEST_F(Plugins, PopupsOpenUnderTheirLabelsWithTheirQueryFlags) {
  // The full set of options a page passes for the settings popup. The url is a path with a query,
  // which must be resolved against the app's address without losing the query.
  const json settings = {{"label", "modal-settings"},
                         {"url", "/?settingsPopup=1"},
                         {"title", ""},
                         {"width", 840},
                         {"height", 840},
                         {"minWidth", 840},
                         {"minHeight", 600},
                         {"resizable", true},
                         {"minimizable", true},
                         {"maximizable", true},
                         {"decorations", false},
                         {"center", true},
                         {"titleBarStyle", "visible"},
                         {"transparent", false}};
  ASSERT_TRUE(call("plugin:webview|create_webview_window", {{"options", settings}}).ok);
  // A snapshot of the new window; later calls do not need it, so the checks stay together here.
  auto popup = state("modal-settings");
  EXPECT_EQ(popup.url, "app://localhost/?settingsPopup=1");
  EXPECT_EQ(popup.inner_size, (Size{840, 840}));
  EXPECT_EQ(popup.min_size, (Size{840, 600}));
  EXPECT_FALSE(popup.decorations);
  // Centred on the 1920 wide monitor: half of the remaining 1080 leaves 540 on the left.
  EXPECT_EQ(popup.x, (1920 - 840) / 2);
  EXPECT_TRUE(popup.focused);

  // The opposite choices for most flags: hidden, unfocused, kept off the taskbar and above other
  // windows. Its height may grow from 144 to 324 while the width is fixed by equal minimum and
  // maximum.
  const json attention = {{"label", "message-attention-popup"},
                          {"url", "/?notifyPopup=1"},
                          {"width", 300},
                          {"height", 144},
                          {"minWidth", 300},
                          {"minHeight", 144},
                          {"maxWidth", 300},
                          {"maxHeight", 324},
                          {"resizable", false},
                          {"minimizable", false},
                          {"maximizable", false},
                          {"decorations", false},
                          {"skipTaskbar", true},
                          {"visible", false},
                          {"focus", false},
                          {"alwaysOnTop", true},
                          {"backgroundColor", "#FFFFFF"}};
  // Goes through the window plugin instead of the webview one; both commands take the same
  // options.
  ASSERT_TRUE(call("plugin:window|create", {{"options", attention}}).ok);
  auto notify = state("message-attention-popup");
  EXPECT_EQ(notify.url, "app://localhost/?notifyPopup=1");
  EXPECT_FALSE(notify.visible);
  // `focus` set to false must be respected, so that the popup does not take the keyboard from the
  // window in use.
  EXPECT_FALSE(notify.focused);
  EXPECT_FALSE(notify.minimizable);
  EXPECT_TRUE(notify.skip_taskbar);
  EXPECT_TRUE(notify.always_on_top);
  EXPECT_EQ(notify.max_size, (Size{300, 324}));

  // Agreement pages are remote and belong to the sign-in window.
  const json agreement = {{"label", "modal-privacyAgreement"},
                          {"url", "https://api.example.com/h5/page/privacy_policy"},
                          {"width", 960},
                          {"height", 720},
                          {"parent", "main"}};
  ASSERT_TRUE(call("plugin:webview|create_webview_window", {{"options", agreement}}).ok);
  // A remote https address is kept as given, with nothing of the app's own address put before it.
  EXPECT_EQ(state("modal-privacyAgreement").url, "https://api.example.com/h5/page/privacy_policy");
  EXPECT_EQ(state("modal-privacyAgreement").parent, "main");
  // Windows created through either command are listed, in the order of their creation and
  // including `main`.
  EXPECT_EQ(call("plugin:webview|get_all_webviews").value,
            (json{"main", "modal-settings", "message-attention-popup", "modal-privacyAgreement"}));
}

TEST_F(Plugins, PopupsShareTheCallersWebViewData) {
  // Stands for a window of a second profile, whose web data lies in a folder of its own.
  open_window("modal-profile-edit", {.data_directory = home_.path() / "profiles" / "instance-2" / "webview"});
  // The caller is `modal-profile-edit`, and the options name no folder. The new window has to take
  // it from the caller.
  ASSERT_TRUE(call("plugin:webview|create_webview_window", {{"options", {{"label", "modal-avatar-picker"}}}},
                   "modal-profile-edit")
                  .ok);
  EXPECT_EQ(backend_->find_window("modal-avatar-picker")->data_directory(),
            home_.path() / "profiles" / "instance-2" / "webview");
  // Without a url the new window shows the app's index page.
  EXPECT_EQ(state("modal-avatar-picker").url, "app://localhost/index.html");
  // A complete address of the app is accepted like a path and is not prefixed a second time.
  ASSERT_TRUE(call("plugin:webview|create_webview_window",
                   {{"options",
                     {{"label", "modal-forgot-password"}, {"url", "app://localhost/forgot-password?forgotPopup=1"}}}})
                  .ok);
  EXPECT_EQ(state("modal-forgot-password").url, "app://localhost/forgot-password?forgotPopup=1");
}

TEST_F(Plugins, WindowCreationRefusals) {
  const std::string prefix = "invalid args `options` for command `plugin:webview|create_webview_window`: ";
  struct Case {
    json options;
    std::string error;
  };
  const Case cases[] = {
      {{{"label", "main"}}, "a window with label `main` already exists"},
      {{{"label", "bad label"}}, prefix + "`label`: expected letters, digits, \"-\", \"/\", \":\" or \"_\""},
      {{{"label", ""}}, prefix + "`label`: expected letters, digits, \"-\", \"/\", \":\" or \"_\""},
      {json::object(), prefix + "`label`: expected letters, digits, \"-\", \"/\", \":\" or \"_\""},
      {{{"label", "w"}, {"url", "file:///etc/passwd"}},
       "window address `file:///etc/passwd` is neither a path of the app nor an http(s) address"},
      {{{"label", "w"}, {"url", "javascript:alert(1)"}},
       "window address `javascript:alert(1)` is neither a path of the app nor an http(s) address"},
      {{{"label", "w"}, {"url", "data:text/html,x"}},
       "window address `data:text/html,x` is neither a path of the app nor an http(s) address"},
      {{{"label", "w"}, {"url", "app://localhost.evil/x"}},
       "window address `app://localhost.evil/x` is neither a path of the app nor an http(s) address"},
      {{{"label", "w"}, {"width", 300}}, prefix + "`height`: needed together with its pair"},
      {{{"label", "w"}, {"x", 1}}, prefix + "`y`: needed together with its pair"},
      {{{"label", "w"}, {"resizable", 1}}, prefix + "`resizable`: invalid type: integer `1`, expected a boolean"},
      {{{"label", "w"}, {"parent", "nowhere"}}, "window `nowhere` not found"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of(call("plugin:webview|create_webview_window", {{"options", c.options}})), c.error) << c.options;
  EXPECT_EQ(error_of(call("plugin:webview|create_webview_window", {{"options", "x"}})),
            prefix + "invalid type: string \"x\", expected a map");
  // Only `main` may be left: a refused request must not leave a half-made window behind.
  EXPECT_EQ(backend_->windows().size(), 1u);
}

// ---- window events and the close flow --------------------------------------------------

TEST_F(Plugins, WindowEventsReachOnlyTheListeningPages) {
  open_window("modal-settings");
  // The body runs while the app's loop is running, and the recorded events are compared only after
  // the loop has ended.
  running([&] {
    // Only `main` subscribes, to two events. The settings window stays without a listener, which
    // makes it the control for the checks at the end.
    ASSERT_TRUE(call("plugin:event|listen", {{"event", "window:resized"}, {"target", "main"}, {"handler", 1}}).ok);
    ASSERT_TRUE(
        call("plugin:event|listen", {{"event", "window:focus-changed"}, {"target", "main"}, {"handler", 2}}).ok);
    ASSERT_TRUE(call("plugin:window|set_resizable", {{"value", true}}).ok);
    ASSERT_TRUE(call("plugin:window|set_size", {{"value", {{"width", 1000}, {"height", 700}}}}).ok);
    ASSERT_TRUE(
        call("plugin:window|set_size", {{"value", {{"width", 1000}, {"height", 700}}}}).ok);  // no change, no event
    // The settings window was opened last and holds the focus, so this call produces the event
    // with `focused` true for `main`.
    ASSERT_TRUE(call("plugin:window|set_focus").ok);
    // The settings page listens for nothing: its own changes reach no page.
    ASSERT_TRUE(call("plugin:window|set_size", {{"value", {{"width", 900}, {"height", 900}}}}, "modal-settings").ok);
    // Moving the focus away is reported to `main` as `focused` false, because `main` is the window
    // that lost it.
    ASSERT_TRUE(call("plugin:window|set_focus", json::object(), "modal-settings").ok);
    ASSERT_TRUE(call("plugin:event|unlisten", {{"event", "window:resized"}, {"eventId", 1}}).ok);
    // Comes after the unlisten, so the width of 1100 must not appear among the events.
    ASSERT_TRUE(call("plugin:window|set_size", {{"value", {{"width", 1100}, {"height", 700}}}}).ok);
  });
  // One event out of three size changes of `main`: the repeated size changed nothing and the last
  // one had no listener any more.
  EXPECT_EQ(recorder->events("main", "window:resized"),
            (std::vector<json>{{{"label", "main"}, {"width", 1000.0}, {"height", 700.0}}}));
  EXPECT_EQ(recorder->events("main", "window:focus-changed"),
            (std::vector<json>{{{"label", "main"}, {"focused", true}}, {{"label", "main"}, {"focused", false}}}));
  EXPECT_TRUE(recorder->events("modal-settings", "window:resized").empty());
}

TEST_F(Plugins, ACloseRequestGoesToTheListeningPageWhichDecides) {
  open_window("modal-settings");
  running([&] {
    // Nobody listens: the window closes at once, as the framework's default course.
    ASSERT_TRUE(backend_->request_close("modal-settings"));
    // The window is already gone when request_close returns; no further turn of the loop is
    // needed.
    EXPECT_EQ(backend_->find_window("modal-settings"), nullptr);

    ASSERT_TRUE(
        call("plugin:event|listen", {{"event", "window:close-requested"}, {"target", "main"}, {"handler", 7}}).ok);
    // The request may come from the window system, as here, or from the page through the close
    // command that follows. With a listener both only ask, and the window stays.
    ASSERT_TRUE(backend_->request_close("main"));
    ASSERT_TRUE(call("plugin:window|close").ok);
    EXPECT_NE(backend_->find_window("main"), nullptr);
    // The page let the close happen.
    ASSERT_TRUE(call("plugin:window|destroy").ok);
    EXPECT_EQ(backend_->find_window("main"), nullptr);
  });
  // Two events for the two requests; the destroy added none.
  EXPECT_EQ(recorder->events("main", "window:close-requested"),
            (std::vector<json>{{{"label", "main"}}, {{"label", "main"}}}));
}

TEST_F(Plugins, ANewDocumentForgetsWhatTheOldPageListenedFor) {
  running([&] {
    ASSERT_TRUE(
        call("plugin:event|listen", {{"event", "window:close-requested"}, {"target", "main"}, {"handler", 1}}).ok);
    // Confirms that the subscription was in place, so that the empty result after navigating means
    // something.
    EXPECT_EQ(app_->listening_windows("window:close-requested", "main"), std::vector<std::string>{"main"});
    // Loading another document ends the old page's subscriptions, since its handlers no longer
    // exist.
    ASSERT_TRUE(backend_->navigate("main", "https://api.example.com/h5/page/user_agreement"));
    EXPECT_TRUE(app_->listening_windows("window:close-requested", "main").empty());
    // With no listener left the default course applies again. A stale subscription would send the
    // request to a page that cannot answer, and the window would stay open.
    ASSERT_TRUE(backend_->request_close("main"));
    EXPECT_EQ(backend_->find_window("main"), nullptr);
  });
}

// ---- path, process, opener ---------------------------------------------------------------

TEST_F(Plugins, PathArithmetic) {
  struct Case {
    const char* cmd;
    json args;
    json expected;
  };
  // The work is done on the text of the path; none of these files exist. An absolute piece
  // restarts a join, so `/a` and `/etc` give `/etc`. A trailing slash does not count, a bare name
  // has the folder ".", and of several extensions only the last is returned, without its dot.
  const Case cases[] = {
      {"plugin:path|basename", {{"path", "/a/b/photo.PNG"}}, "photo.PNG"},
      {"plugin:path|basename", {{"path", "/a/b/photo.png"}, {"ext", ".png"}}, "photo"},
      {"plugin:path|basename", {{"path", "/a/b/"}}, "b"},
      {"plugin:path|dirname", {{"path", "/a/b/c.txt"}}, "/a/b"},
      {"plugin:path|dirname", {{"path", "c.txt"}}, "."},
      {"plugin:path|extname", {{"path", "/a/archive.tar.gz"}}, "gz"},
      {"plugin:path|extname", {{"path", "/a/README"}}, ""},
      {"plugin:path|is_absolute", {{"path", "/a"}}, true},
      {"plugin:path|is_absolute", {{"path", "a/b"}}, false},
      {"plugin:path|join", {{"paths", {"/a", "b/../c", "d.txt"}}}, "/a/c/d.txt"},
      {"plugin:path|join", {{"paths", {"/a", "/etc"}}}, "/etc"},
      {"plugin:path|normalize", {{"path", "/a/./b/../c/"}}, "/a/c"},
      {"plugin:path|resolve", {{"paths", {"/x", "y", ".."}}}, "/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.cmd, c.args).value, c.expected) << c.cmd << " " << c.args;

  // The folder names resolve to the app's own places, and the optional path is appended to them.
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "AppCache"}, {"path", "emoji/a.png"}}).value,
            (cache_dir() / "emoji" / "a.png").string());
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "AppData"}}).value, data_dir().string());
  // The log folder lies inside the cache, so it has no root of its own.
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "AppLog"}}).value, (cache_dir() / "logs").string());
  EXPECT_EQ(error_of(call("plugin:path|resolve_directory", {{"directory", "Home"}})),
            "invalid args `directory` for command `plugin:path|resolve_directory`: expected \"AppCache\", \"AppData\" "
            "or \"AppLog\"");
  // Appending an absolute path with std::filesystem replaces the folder before it; accepted here,
  // it would give `/etc` and not a place in the cache.
  EXPECT_EQ(error_of(call("plugin:path|resolve_directory", {{"directory", "AppCache"}, {"path", "/etc"}})),
            "invalid args `path` for command `plugin:path|resolve_directory`: expected a path relative to the folder");
  EXPECT_EQ(error_of(call("plugin:path|join", {{"paths", {"/a", 1}}})),
            "invalid args `paths` for command `plugin:path|join`: invalid type: integer `1`, expected a path");
}

TEST_F(Plugins, ProcessExitAndRestart) {
  // 2^40 does not fit the 32-bit exit code and is refused rather than cut down to its lower bits.
  EXPECT_EQ(
      error_of(call("plugin:process|exit", {{"code", 1LL << 40}})),
      "invalid args `code` for command `plugin:process|exit`: invalid value: integer `1099511627776`, expected i32");
  // `running` returns the code with which the loop ended, so this checks that the 3 travels from
  // the page's call to the end of the program.
  EXPECT_EQ(running([&] { ASSERT_TRUE(call("plugin:process|exit", {{"code", 3}}).ok); }), 3);
}

TEST_F(Plugins, RestartEndsTheLoopAndStartsTheSameProgramAgain) {
  // The command itself only ends the loop with 0 and leaves a mark on the app. Starting the new
  // process is a separate step taken after the loop.
  EXPECT_EQ(running([&] { ASSERT_TRUE(call("plugin:process|restart").ok); }), 0);
  ASSERT_TRUE(app_->restart_requested());
  ASSERT_TRUE(plugins::start_replacement(*app_));
  ASSERT_EQ(recorder->spawns.size(), 1u);
  // On Linux this link leads to the running executable, so the replacement is the same program
  // however it was first called.
  EXPECT_EQ(recorder->spawns[0].first, std::filesystem::read_symlink("/proc/self/exe").string());
  // The original arguments are handed on, so options given at the first start survive the restart.
  EXPECT_EQ(recorder->spawns[0].second, process_arguments());
}

TEST_F(Plugins, OpenerHandsUrlsAndFoldersToTheDesktop) {
  ASSERT_TRUE(call("plugin:opener|open_url", {{"url", "mailto:help@example.com"}}).ok);
  // The url alone would be fine; the request is refused for naming a program, and must not fall
  // back to the default one.
  EXPECT_EQ(error_of(call("plugin:opener|open_url", {{"url", "https://example.com"}, {"with", "firefox"}})),
            "invalid args `with` for command `plugin:opener|open_url`: a named program is not supported");
  std::filesystem::create_directories(cache_dir());
  // The unnamed stream is closed at the end of the statement, so the file exists with its content
  // before the next call.
  std::ofstream(cache_dir() / "a.txt") << "a";
  // Revealing a file opens the folder that contains it; the file's own name does not reach the
  // program.
  ASSERT_TRUE(call("plugin:opener|reveal_item_in_dir", {{"path", (cache_dir() / "a.txt").string()}}).ok);
  const std::string missing = (cache_dir() / "missing.txt").string();
  EXPECT_EQ(error_of(call("plugin:opener|reveal_item_in_dir", {{"path", missing}})),
            "cannot reveal `" + missing + "`: no such file or folder");
  using Spawn = std::pair<std::string, std::vector<std::string>>;
  // Exactly two starts: neither refused request may have launched anything. The folder is compared
  // in canonical form, as the temporary folder may itself be reached through a link.
  EXPECT_EQ(recorder->spawns, (std::vector<Spawn>{{"xdg-open", {"mailto:help@example.com"}},
                                                  {"xdg-open", {std::filesystem::canonical(cache_dir()).string()}}}));
}

// ---- dialogs and files ------------------------------------------------------------------

TEST_F(Plugins, MessageDialogsAnswerWithTheUsersChoice) {
  // Keeps dialogs open until answer_dialog is called, so that several can be pending at once and
  // the test decides each outcome.
  recorder->answer_dialogs_later = true;
  auto ask = call_later("plugin:dialog|ask", {{"title", "退出"}, {"message", "确定退出吗？"}, {"kind", "warning"}});
  auto confirm = call_later("plugin:dialog|confirm", {{"message", "继续？"}, {"okLabel", "继续"}});
  auto message = call_later("plugin:dialog|message", {{"message", "已保存"}});
  ASSERT_EQ(recorder->dialogs.size(), 3u);
  // Dialogs are numbered from 1 in the order they were opened, and the number is what
  // answer_dialog takes. Labels the page left out are passed on as null.
  EXPECT_EQ(recorder->dialogs[0], (json{{"dialog", 1},
                                        {"window", "main"},
                                        {"type", "ask"},
                                        {"title", "退出"},
                                        {"message", "确定退出吗？"},
                                        {"kind", "warning"},
                                        {"okLabel", nullptr},
                                        {"cancelLabel", nullptr}}));
  EXPECT_EQ(recorder->dialogs[1]["type"], "confirm");
  EXPECT_EQ(recorder->dialogs[1]["okLabel"], "继续");
  // No reply may exist while the dialog is open; an early one would let the page go on without the
  // user's choice.
  EXPECT_FALSE(*ask);
  ASSERT_TRUE(backend_->answer_dialog(1, true));
  ASSERT_TRUE(backend_->answer_dialog(2, false));
  ASSERT_TRUE(backend_->answer_dialog(3, true));
  EXPECT_EQ((*ask)->value, true);
  EXPECT_EQ((*confirm)->value, false);
  // A message has nothing to decide, so its value is null even though it was answered with true.
  EXPECT_EQ((*message)->value, nullptr);
  // An answer closes the dialog; a second one for the same number is an error and does not reach
  // the page.
  EXPECT_EQ(backend_->answer_dialog(3, true).error(), "no open dialog 3");
  EXPECT_EQ(error_of(call("plugin:dialog|ask", {{"message", "x"}, {"kind", "question"}})),
            "invalid args `kind` for command `plugin:dialog|ask`: expected \"info\", \"warning\" or \"error\"");
}

TEST_F(Plugins, WithoutAnyoneToAnswerADialogIsCancelled) {
  // Here the recorder is left in its default state, in which nobody will answer. The commands must
  // still complete, as a page waiting for them would otherwise hang.
  auto confirm = call_later("plugin:dialog|confirm", {{"message", "x"}});
  auto open = call_later("plugin:dialog|open", json::object());
  drain();
  // Cancelling means false for a question and null for a file choice.
  EXPECT_EQ((*confirm)->value, false);
  EXPECT_EQ((*open)->value, nullptr);
}

TEST_F(Plugins, PickedFilesBecomeReadableAndWritable) {
  namespace fs = std::filesystem;
  // A folder outside the app's cache and data, so access to it depends entirely on what the user
  // picks.
  const fs::path downloads = home_.path() / "Downloads";
  fs::create_directories(downloads);
  std::ofstream(downloads / "photo.png") << "PNG";
  std::ofstream(downloads / "other.png") << "PNG";
  const std::string photo = (downloads / "photo.png").string();
  const std::string saved = (downloads / "群二维码.png").string();
  // The same path is readable further down; refusing it first shows that the dialog made the
  // difference.
  EXPECT_EQ(error_of(call("plugin:fs|read_file", {{"path", photo}})), "Not allowed to access path " + photo);

  recorder->answer_dialogs_later = true;
  auto open = call_later(
      "plugin:dialog|open",
      {{"options", {{"filters", {{{"name", "Image"}, {"extensions", {"png", "jpg"}}}}}, {"multiple", false}}}});
  // The page's filters have to arrive unchanged at the dialog.
  ASSERT_EQ(recorder->dialogs.back()["filters"], (json{{{"name", "Image"}, {"extensions", {"png", "jpg"}}}}));
  ASSERT_TRUE(backend_->answer_dialog(recorder->dialogs.back()["dialog"], photo));
  EXPECT_EQ((*open)->value, photo);
  EXPECT_EQ(call("plugin:fs|read_file", {{"path", photo}}).value, base64_encode("PNG"));
  const std::string other = (downloads / "other.png").string();
  // Picking one file opens up that file only; its neighbour in the same folder stays closed.
  EXPECT_EQ(error_of(call("plugin:fs|read_file", {{"path", other}})), "Not allowed to access path " + other);

  auto save =
      call_later("plugin:dialog|save", {{"options", {{"title", "保存群二维码"}, {"defaultPath", "群二维码.png"}}}});
  // The chosen file does not exist yet, so the permission has to attach to the path and not to an
  // existing file.
  ASSERT_TRUE(backend_->answer_dialog(recorder->dialogs.back()["dialog"], saved));
  EXPECT_EQ((*save)->value, saved);
  ASSERT_TRUE(call("plugin:fs|write_file", {{"path", saved}, {"data", base64_encode("QR")}}).ok);
  std::ifstream written(saved);
  // Reads the file past the plugin, which proves that the base64 text was decoded before it was
  // written.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "QR");

  auto several = call_later("plugin:dialog|open", {{"options", {{"multiple", true}}}});
  // With several files allowed the answer is an array, and each entry becomes accessible: `other`
  // was refused above and is readable now.
  ASSERT_TRUE(backend_->answer_dialog(recorder->dialogs.back()["dialog"], json{photo, other}));
  EXPECT_EQ((*several)->value, (json{photo, other}));
  EXPECT_TRUE(call("plugin:fs|read_file", {{"path", other}}).ok);
  // The third dialog of this test was answered already, so even a reply of the wrong type reports
  // the missing dialog.
  EXPECT_EQ(backend_->answer_dialog(recorder->dialogs.back()["dialog"], 5).error(), "no open dialog 3");
}

TEST_F(Plugins, FilesInsideTheCache) {
  namespace fs = std::filesystem;
  const fs::path cache = cache_dir();
  // Builds the argument object for a path below the cache; an empty path stands for the cache
  // folder itself.
  const auto path = [&](const fs::path& p) { return json{{"path", (cache / p).string()}}; };
  // The cache has not been created yet. A missing path is a plain false here and not an error.
  EXPECT_EQ(call("plugin:fs|exists", path("")).value, false);
  // Recursive creation also makes the cache folder itself, which the later writes need.
  ASSERT_TRUE(
      call("plugin:fs|mkdir", {{"path", (cache / "emoji" / "packs").string()}, {"options", {{"recursive", true}}}}).ok);
  // Without `recursive` an existing folder is an error, and the system's reason is passed on.
  EXPECT_EQ(error_of(call("plugin:fs|mkdir", path("emoji"))),
            "failed to create `" + (cache / "emoji").string() + "`: File exists");
  ASSERT_TRUE(
      call("plugin:fs|write_file", {{"path", (cache / "emoji" / "a.txt").string()}, {"data", base64_encode("表情")}})
          .ok);
  EXPECT_EQ(call("plugin:fs|read_text_file", path("emoji/a.txt")).value, "表情");
  EXPECT_EQ(call("plugin:fs|read_file", path("emoji/a.txt")).value, base64_encode("表情"));
  EXPECT_EQ(call("plugin:fs|exists", path("emoji/a.txt")).value, true);

  const json info = call("plugin:fs|stat", path("emoji/a.txt")).value;
  EXPECT_EQ(info["isFile"], true);
  // The size is in bytes: the two characters take three each in UTF-8, so 6 is expected and not 2.
  EXPECT_EQ(info["size"], std::string("表情").size());
  // The time is in milliseconds. A value in seconds would be near 1.7e9 and fail the comparison.
  EXPECT_GT(info["mtime"].get<double>(), 1.6e12);
  EXPECT_EQ(call("plugin:fs|read_dir", path("emoji")).value,
            (json{{{"name", "a.txt"}, {"isFile", true}, {"isDirectory", false}, {"isSymlink", false}},
                  {{"name", "packs"}, {"isFile", false}, {"isDirectory", true}, {"isSymlink", false}}}));

  fs::create_symlink(cache / "emoji" / "a.txt", cache / "emoji" / "link");
  // lstat describes the link itself, while stat below follows it to the file it points to.
  EXPECT_EQ(call("plugin:fs|lstat", path("emoji/link")).value["isSymlink"], true);
  EXPECT_EQ(call("plugin:fs|stat", path("emoji/link")).value["isSymlink"], false);

  // A lone 0xE9 starts a sequence in UTF-8 that never continues. Reading it as text must fail
  // instead of returning a damaged string.
  std::ofstream(cache / "latin1.txt") << "caf\xe9";
  EXPECT_EQ(error_of(call("plugin:fs|read_text_file", path("latin1.txt"))),
            "failed to read `" + (cache / "latin1.txt").string() + "`: not valid UTF-8 text");
  // The data is checked as a whole: text that is not base64 is an argument error.
  EXPECT_EQ(error_of(call("plugin:fs|write_file", {{"path", (cache / "b").string()}, {"data", "not base64!"}})),
            "invalid args `data` for command `plugin:fs|write_file`: expected base64 text");
  EXPECT_EQ(error_of(call("plugin:fs|read_file", path("missing"))),
            "failed to read `" + (cache / "missing").string() + "`: No such file or directory");
  EXPECT_EQ(
      error_of(call("plugin:fs|read_file", json::object())),
      "invalid args `path` for command `plugin:fs|read_file`: command plugin:fs|read_file missing required key path");
}

TEST_F(Plugins, WritesNeverFollowALinkOutOfTheCache) {
  namespace fs = std::filesystem;
  fs::create_directories(cache_dir());
  fs::create_directories(data_dir());
  // The target lies in the app's data folder, outside the cache. Its content shows later whether a
  // write went through the link.
  std::ofstream(data_dir() / "keep.txt") << "keep";
  fs::create_symlink(data_dir() / "keep.txt", cache_dir() / "to-keep");
  // A link to a file that does not exist. Opening it for writing would create the target, so a
  // check that looks only at existing targets is not enough.
  fs::create_symlink(data_dir() / "planted.txt", cache_dir() / "to-planted");
  for (const char* name : {"to-keep", "to-planted"}) {
    const std::string target = (cache_dir() / name).string();
    // The error names the link as the page gave it, not the place it leads to.
    EXPECT_EQ(error_of(call("plugin:fs|write_file", {{"path", target}, {"data", base64_encode("x")}})),
              "Not allowed to access path " + target);
  }
  std::ifstream kept(data_dir() / "keep.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
  // The write through the dangling link must not have created its target either.
  EXPECT_FALSE(fs::exists(data_dir() / "planted.txt"));
}

TEST_F(Plugins, NotificationsNeedNoPermission) {
  // Pages ask for permission before they notify; both answers are fixed, so no dialog is involved.
  EXPECT_EQ(call("plugin:notification|is_permission_granted").value, true);
  EXPECT_EQ(call("plugin:notification|request_permission").value, "granted");
  auto shown = call_later("plugin:notification|notify", {{"options", {{"title", "新消息"}, {"body", "你好"}}}});
  // The notification is answered from a later turn of the loop, unlike the failure further down.
  drain();
  ASSERT_TRUE(*shown && (*shown)->ok);
  // Guards the index below and shows that one request gives one notification.
  ASSERT_EQ(recorder->notifications.size(), 1u);
  EXPECT_EQ(recorder->notifications[0].title, "新消息");
  EXPECT_EQ(recorder->notifications[0].body, "你好");
  auto untitled = call_later("plugin:notification|notify", {{"options", {{"body", "x"}}}});
  // Read without draining first, because a missing title is found while the arguments are decoded
  // and answered at once.
  EXPECT_EQ(error_of(**untitled), "invalid args `options` for command `plugin:notification|notify`: `title`: missing");
}

}  // namespace
}  // namespace quillo::platform
