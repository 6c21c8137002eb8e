// Main window, size restore, window commands and the tray on the headless backend.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"
#include "shell/instance_profile.h"
#include "shell/main_window.h"
#include "shell/tray.h"
#include "shell/window_commands.h"
#include "shell/window_state.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quillo::shell {
namespace {

using nlohmann::json;
using platform::TrayEvent;

// Checks shell behaviour by calling the shell's functions on an app built over a headless backend,
// then reading window or tray state back from that backend. SetUp builds the app with its main
// window, and run() hands a command body a request and returns its answer as json. Messages sent
// to a window land in Recorder, while delayed work and exits show only once run_loop_for turns the
// loop. Some tests call SetUp again for a fresh app; the recorder is shared by those apps and
// keeps its events. The last test works without the fixture, on files under a temporary data
// folder.
struct Recorder final : platform::headless::HeadlessObserver {
  std::vector<json> events;
  void window_changed(const platform::WindowState&, bool) override {}
  void delivered(const std::string& label, const nlohmann::ordered_json& message) override {
    // The message is kept as dumped text, not as json, so a test can pin its key order and number
    // format.
    events.push_back({{"window", label}, {"text", message.dump()}});
  }
  void ready() override {}
};

class Shell : public ::testing::Test {
 protected:
  // Besides gtest's own call, test bodies call this to start over with an untouched window; the
  // new app then replaces the old one.
  void SetUp() override {
    auto backend = std::make_unique<platform::headless::HeadlessBackend>(recorder);
    // Taken before the move below hands the backend over; from then on this pointer is only
    // borrowed and must not outlive app_.
    backend_ = backend.get();
    platform::AppBuilder builder;
    // CloseBehavior fetches this state from the app by its type, so it has to be registered before
    // build.
    builder.manage(std::make_shared<MainWindowCloseBehaviorState>());
    app_ = std::move(*builder.build(std::move(backend), {"奎洛", "1.4.3", "com.vellik.quillo.desktop"}, {}));
    ASSERT_TRUE(create_main_window(*app_));
  }
  // Looks the window up anew on each call, so it follows backend_ after a repeated SetUp. The
  // lookup must find a window, as its result is dereferenced.
  platform::Window& main() { return *backend_->find_window("main"); }
  platform::WindowState main_state() { return main().state(); }

  // Calls the command body directly, so the name "cmd" selects nothing; the request poses as
  // coming from the main window. The ordered answer becomes plain json, whose comparison ignores
  // key order, and an error is passed on unchanged.
  Result<json> run(Result<nlohmann::ordered_json> (*body)(platform::App&, const platform::InvokeRequest&), json args) {
    auto answer = body(*app_, {"main", "app://localhost", "cmd", std::move(args)});
    if (!answer) return fail(answer.error());
    return json(*answer);
  }
  // Runs the event loop for `ms`, so timers fire.
  int run_loop_for(int ms) {
    // The timer ends the loop with -1, so a test that gets 0 knows the code under test asked for
    // the exit and not this timeout.
    app_->loop().post_delayed(std::chrono::milliseconds(ms), [this] { app_->loop().exit(-1); });
    return dynamic_cast<platform::headless::HeadlessLoop&>(app_->loop()).run();
  }

  // Created once per test rather than in SetUp, so events from before a repeated SetUp stay in the
  // list.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  platform::headless::HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<platform::App> app_;
};

TEST_F(Shell, MainWindowAndChrome) {
  auto state = main_state();
  EXPECT_EQ(state.url, "app://localhost/index.html");
  EXPECT_EQ(state.title, "奎洛");
  EXPECT_EQ(state.inner_size, (platform::Size{320, 530}));
  EXPECT_FALSE(state.resizable);
  EXPECT_TRUE(state.decorations);
  ASSERT_TRUE(create_main_window(*app_));  // a second call changes nothing
  EXPECT_EQ(backend_->windows().size(), 1u);
  // Creation leaves the system decorations on; this separate step drops them and turns the shadow
  // on.
  ASSERT_TRUE(apply_main_window_chrome(*app_));
  state = main_state();
  EXPECT_FALSE(state.decorations);
  EXPECT_TRUE(state.shadow);
  // Centred on a screen 1920 wide: (1920 - 320) / 2 puts the left edge at 800.
  EXPECT_EQ(state.x, (1920 - 320) / 2);
  EXPECT_EQ(run(apply_windows_rounded_corners, json::object()), json(nullptr));
}

TEST_F(Shell, PersistedWindowSizeForms) {
  // A case with valid set and an empty side means the text was accepted but gave no number for
  // that side; valid false means the text as a whole is refused.
  struct Case {
    const char* text;
    std::optional<double> width, height;
    bool valid;
  };
  // An object may lack a side, hold null or carry unknown keys, while an array needs exactly two
  // slots, though both may be null. A repeated key, trailing text or a number in quotes refuses
  // the whole text. Fractions are kept here: 1280.4 stays 1280.4.
  const Case cases[] = {
      {R"({"width":1280.4,"height":800.5})", 1280.4, 800.5, true},
      {R"([1200,760])", 1200, 760, true},
      {R"({"width":1000})", 1000, std::nullopt, true},
      {R"({"width":null,"height":700,"other":"x"})", std::nullopt, 700, true},
      {R"([null,null])", std::nullopt, std::nullopt, true},
      {R"({"width":1000,"height":700,"width":1100})", {}, {}, false},
      {R"([1200,760,1])", {}, {}, false},
      {R"([1200])", {}, {}, false},
      {R"({"width":1000,"height":700} x)", {}, {}, false},
      {R"({"width":"1000","height":700})", {}, {}, false},
      {R"("1200x760")", {}, {}, false},
      {"", {}, {}, false},
  };
  for (const auto& c : cases) {
    auto size = persisted_window_size_from_json(c.text);
    EXPECT_EQ(size.has_value(), c.valid) << c.text;
    // EXPECT_EQ only records a mismatch and goes on, so both conditions are needed before size is
    // dereferenced.
    if (!size || !c.valid) continue;
    EXPECT_EQ(size->width, c.width) << c.text;
    EXPECT_EQ(size->height, c.height) << c.text;
  }
}

TEST_F(Shell, SizeRestoreConditions) {
  // The baseline under which a stored size is restored; each case below changes one entry of it.
  // The blanks around 42 show that the two user ids are compared after trimming.
  const std::map<std::string, std::string> signed_in = {{"access_token", "a"},
                                                        {"refresh_token", "r"},
                                                        {"user_sig", "s"},
                                                        {"im_user_id", "i"},
                                                        {"last_grant_type", "password"},
                                                        {"auto_login_enabled", "1"},
                                                        {"auto_login_user_id", " 42 "},
                                                        {"active_user_id", "42"},
                                                        {"ui_main_window_size_", R"({"width":1280.4,"height":800.5})"}};
  struct Case {
    // In changes, nullopt makes a key read as having no value, and an empty applied means the
    // window must stay as it was created.
    const char* name;
    std::map<std::string, std::optional<std::string>> changes;
    std::optional<platform::Size> applied;
  };
  // Sizes are rounded, so 1280.4 x 800.5 becomes 1280 x 801. A stored 500 x 400 is accepted but
  // raised to the 980 x 680 minimum, whereas a width of 300 refuses the restore altogether. The
  // auto login flag must be "1", as "true" does not count. 1e400 overflows a double and is
  // refused; 1e300 is finite and taken as it is.
  const Case cases[] = {
      {"all set", {}, platform::Size{1280, 801}},
      {"array form", {{"ui_main_window_size_", "[1200,760]"}}, platform::Size{1200, 760}},
      {"between the bounds keeps the minimum", {{"ui_main_window_size_", "[500,400]"}}, platform::Size{980, 680}},
      {"email grant", {{"last_grant_type", "frontendEmail"}}, std::nullopt},
      {"scan grant", {{"last_grant_type", "frontendScanLogin"}}, std::nullopt},
      {"no grant passes", {{"last_grant_type", std::nullopt}}, platform::Size{1280, 801}},
      {"blank token", {{"user_sig", "  "}}, std::nullopt},
      {"missing token", {{"im_user_id", std::nullopt}}, std::nullopt},
      {"auto login off", {{"auto_login_enabled", "true"}}, std::nullopt},
      {"other user", {{"active_user_id", "43"}}, std::nullopt},
      {"narrow", {{"ui_main_window_size_", R"({"width":300,"height":900})"}}, std::nullopt},
      {"height missing", {{"ui_main_window_size_", R"({"width":1000})"}}, std::nullopt},
      {"duplicate", {{"ui_main_window_size_", R"({"width":1000,"height":700,"width":1100})"}}, std::nullopt},
      {"not finite", {{"ui_main_window_size_", "[1e400,800]"}}, std::nullopt},
      {"huge", {{"ui_main_window_size_", "[1e300,800]"}}, platform::Size{1e300, 800}},
  };
  for (const auto& c : cases) {
    // A restored case leaves the window resized and resizable, which would spoil the checks of a
    // following case that expects no change.
    SetUp();
    auto values = signed_in;
    // Copied into a map of optionals so that a change can put nullopt over a baseline value.
    std::map<std::string, std::optional<std::string>> stored(values.begin(), values.end());
    for (const auto& [key, value] : c.changes) stored[key] = value;
    restore_main_window_size(*app_, [&](std::string_view key) -> Result<std::optional<std::string>> {
      auto found = stored.find(std::string(key));
      return found == stored.end() ? std::nullopt : found->second;
    });
    const auto state = main_state();
    if (!c.applied) {
      EXPECT_EQ(state.inner_size, (platform::Size{320, 530})) << c.name;
      EXPECT_FALSE(state.resizable) << c.name;
      continue;
    }
    EXPECT_EQ(state.inner_size, *c.applied) << c.name;
    EXPECT_TRUE(state.resizable) << c.name;
    // The minimum is set on every restored window, whatever size was stored.
    EXPECT_EQ(state.min_size, (platform::Size{980, 680})) << c.name;
  }
  // A failing read counts as no value.
  SetUp();
  restore_main_window_size(*app_,
                           [](std::string_view) -> Result<std::optional<std::string>> { return fail("locked"); });
  EXPECT_EQ(main_state().inner_size, (platform::Size{320, 530}));
}

TEST_F(Shell, BringWindowToFront) {
  // Minimized first, so the command has something to undo.
  main().minimize();
  // The label is matched exactly: the leading blank is not trimmed, and a label without a window
  // answers false rather than an error.
  EXPECT_EQ(run(bring_window_to_front_command, {{"label", " main"}}), json(false));
  EXPECT_EQ(run(bring_window_to_front_command, {{"label", "modal-settings"}}), json(false));
  EXPECT_EQ(run(bring_window_to_front_command, {{"label", "main"}}), json(true));
  auto state = main_state();
  EXPECT_FALSE(state.minimized);
  EXPECT_TRUE(state.visible);
  EXPECT_TRUE(state.focused);
  EXPECT_TRUE(state.always_on_top);
  // The reset is due 160 ms after the command, before this exit: the loop runs timers in
  // the order they fall due, so a busy machine delays both but cannot swap them.
  run_loop_for(300);
  EXPECT_FALSE(main_state().always_on_top);
  // A request with no label at all is an error, unlike an unknown label, which answers false.
  EXPECT_FALSE(run(bring_window_to_front_command, json::object()));
}

TEST_F(Shell, CloseBehavior) {
  auto& state = app_->state<MainWindowCloseBehaviorState>();
  // Blanks are trimmed but letter case counts, so "Hide" does not hide. The expected flag
  // alternates, so each step has to change it, and the last one leaves it false for the check
  // after the held lock.
  for (auto [behavior, hide] : {std::pair{" hide ", true}, {"Hide", false}, {"hide", true}, {"exit", false}}) {
    EXPECT_EQ(run(set_main_window_close_behavior, {{"behavior", behavior}}), json(nullptr));
    EXPECT_EQ(state.hide_on_close, hide) << behavior;
  }
  {
    std::lock_guard held(state.mutex);  // an unusable lock leaves the flag alone
    auto answer = run(set_main_window_close_behavior, {{"behavior", "hide"}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "lock close behavior failed");
  }
  // The flag was false before the lock was taken, so a refused "hide" that still got through would
  // show here.
  EXPECT_FALSE(state.hide_on_close);

  EXPECT_EQ(run(apply_main_window_close_behavior, {{"behavior", "hide"}}), json(nullptr));
  EXPECT_FALSE(main_state().visible);
  // Only "hide" keeps the app running; these texts, the empty one included, end the loop with code
  // 0. Each needs a new app, since the one before has already exited.
  for (const char* behavior : {"exit", "", "minimize"}) {
    SetUp();
    EXPECT_EQ(run(apply_main_window_close_behavior, {{"behavior", behavior}}), json(nullptr));
    EXPECT_EQ(run_loop_for(1000), 0) << behavior;
  }
  // Hiding when the main window is gone still answers null instead of failing.
  main().close();
  EXPECT_EQ(run(apply_main_window_close_behavior, {{"behavior", "hide"}}), json(nullptr));
}

TEST_F(Shell, TrayMenuTooltipAndImage) {
  ASSERT_TRUE(create_main_tray(*app_));
  auto* tray = static_cast<platform::headless::HeadlessTray*>(backend_->find_tray(kMainTrayId));
  ASSERT_TRUE(tray);
  const auto state = tray->state();
  EXPECT_EQ(state.tooltip, "奎洛");
  ASSERT_EQ(state.menu.size(), 3u);
  EXPECT_EQ(state.menu[0].id, "show_main");
  EXPECT_EQ(state.menu[0].text, "显示主窗口");
  EXPECT_TRUE(state.menu[1].is_separator());
  EXPECT_EQ(state.menu[2].text, "退出");
  ASSERT_TRUE(tray->image());
  EXPECT_EQ(tray->image()->width, 64u);
  EXPECT_EQ(tray->image()->height, 64u);

  // Zero and negative counts show the bare name, and 150 is written out in full without a cap. The
  // count goes to the tooltip alone; the title stays unset.
  for (auto [count, tooltip] :
       {std::pair<int64_t, const char*>{0, "奎洛"}, {-5, "奎洛"}, {3, "奎洛 (3 条未读)"}, {150, "奎洛 (150 条未读)"}}) {
    EXPECT_EQ(run(set_main_tray_unread_count, {{"count", count}}), json(nullptr));
    EXPECT_EQ(tray->state().tooltip, tooltip);
    EXPECT_EQ(tray->state().title, std::nullopt);
  }
  // Copied now because hiding drops the tray's image; the copy lets the end of the test check that
  // showing it again restores the same picture.
  const auto image = *tray->image();
  EXPECT_EQ(run(set_main_tray_icon_visible, {{"visible", false}}), json(nullptr));
  EXPECT_FALSE(tray->image());
  EXPECT_EQ(backend_->find_tray(kMainTrayId), tray);  // the icon stays registered
  EXPECT_EQ(run(set_main_tray_icon_visible, {{"visible", true}}), json(nullptr));
  EXPECT_EQ(tray->image(), image);
}

TEST_F(Shell, TrayPointerEvents) {
  ASSERT_TRUE(create_main_tray(*app_));
  main().minimize();
  const platform::TrayRect rect{1800, 1040, 24, 24};
  // Neither a right button release nor a left button press may restore the window; only the left
  // release further down does.
  ASSERT_TRUE(backend_->tray_event(
      kMainTrayId, {TrayEvent::Kind::Click, TrayEvent::Button::Right, TrayEvent::ButtonState::Up, rect}));
  ASSERT_TRUE(backend_->tray_event(
      kMainTrayId, {TrayEvent::Kind::Click, TrayEvent::Button::Left, TrayEvent::ButtonState::Down, rect}));
  EXPECT_TRUE(main_state().minimized);
  ASSERT_TRUE(backend_->tray_event(
      kMainTrayId, {TrayEvent::Kind::Click, TrayEvent::Button::Left, TrayEvent::ButtonState::Up, rect}));
  EXPECT_FALSE(main_state().minimized);
  EXPECT_TRUE(main_state().focused);

  for (auto kind : {TrayEvent::Kind::Enter, TrayEvent::Kind::Move, TrayEvent::Kind::Move, TrayEvent::Kind::Leave})
    ASSERT_TRUE(backend_->tray_event(kMainTrayId, {kind, TrayEvent::Button::Left, TrayEvent::ButtonState::Up, rect}));
  // Moves are reported as "enter" too, so Enter, Move, Move, Leave give three of these and one
  // leave. The literal also fixes the key order and the decimals, such as 1800.0.
  const std::string enter =
      R"({"kind":"event","event":"zq:tray-hover-state","payload":{"phase":"enter","rect":{"x":1800.0,"y":1040.0,"width":24.0,"height":24.0}}})";
  const std::string leave =
      R"({"kind":"event","event":"zq:tray-hover-state","payload":{"phase":"leave","rect":{"x":1800.0,"y":1040.0,"width":24.0,"height":24.0}}})";
  // Counts everything recorded so far, so it also shows that the three clicks sent no message to
  // the window.
  ASSERT_EQ(recorder->events.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(recorder->events[i], (json{{"window", "main"}, {"text", enter}}));
  EXPECT_EQ(recorder->events[3], (json{{"window", "main"}, {"text", leave}}));

  ASSERT_TRUE(backend_->menu_event(kMainTrayId, "quit_app"));
  EXPECT_EQ(run_loop_for(1000), 0);
}

}  // namespace
}  // namespace quillo::shell

namespace quillo::shell {
namespace {

TEST(LegacyCache, OnlyTheDefaultProfileRemovesIt) {
  for (const char* id : {"default", "instance-2"}) {
    testing::TempDir home;
    // Set before the app is made, so that its data folder resolves inside the temporary directory
    // and not in the user's own.
    testing::ScopedEnv data("XDG_DATA_HOME", home.path().c_str());
    const auto folder = home.path() / "com.vellik.quillo.desktop";
    std::filesystem::create_directories(folder);
    // SQLite keeps the -shm and -wal files beside a database in WAL mode, so they have to go
    // together with it.
    const char* names[] = {"conversation_cache.sqlite3", "conversation_cache.sqlite3-shm",
                           "conversation_cache.sqlite3-wal"};
    for (const char* name : names) std::ofstream(folder / name) << "x";
    auto app = testing::make_bare_app();
    app->manage(std::make_shared<AppInstanceProfile>(AppInstanceProfile{{id, std::nullopt, std::nullopt}, nullptr}));
    remove_legacy_conversation_cache(*app);
    // Both profiles run against this same folder: with "default" the three files must be gone,
    // with "instance-2" they must all remain.
    for (const char* name : names)
      EXPECT_EQ(std::filesystem::exists(folder / name), std::string(id) != "default") << id << " " << name;
  }
}

}  // namespace
}  // namespace quillo::shell
