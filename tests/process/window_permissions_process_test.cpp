// The real executable over the driver protocol: popup windows, the permission check
// per window label, the close flow, dialogs answered by the driver, programs the
// shell starts, and a restart that hands its instance slot to the next copy.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/shell_process.h"
#include "support/temp_dir.h"

namespace quillo {
namespace {

using nlohmann::json;

// What one request brought: the messages before its answer, and the answer.
struct Exchange {
  // Messages in arrival order, including replies to requests sent earlier under another id.
  std::vector<json> before;
  json answer;
  // Returns copies in arrival order, or an empty vector when none match, so the tests check the
  // size or emptiness before they index the result.
  std::vector<json> of(const std::string& op) const {
    std::vector<json> found;
    for (const auto& m : before)
      if (m["op"] == op) found.push_back(m);
    return found;
  }
};

// gtest builds a new fixture for each test, so each test gets its own home folder and its own
// running shell. `home` is declared before `shell` because the process is started with its path;
// members are destroyed in reverse order, so the folder also outlives the process object.
class WindowsOverTheDriver : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so the tests can take a
  // started shell for granted.
  void SetUp() override { ASSERT_EQ(shell.next_of("ready"), (json{{"op", "ready"}})) << shell.stderr_text(); }

  // Sends `request` with a fresh id and reads up to its answer ("reply", "done" or "error").
  Exchange send(json request) {
    // The counter starts at 100, so the first id is 101. Tests that write a request by hand use id
    // 1, which therefore can't be mistaken for an id from here.
    const int id = ++next_id;
    request["id"] = id;
    shell.send(request);
    Exchange exchange;
    // A null message ends the loop, as there is nothing more to read.
    for (auto m = shell.next(); !m.is_null(); m = shell.next()) {
      // A message without an id yields null here, which equals no number, so events and window
      // reports land in `before`. So does a late reply to another request: while 102 is awaited, a
      // reply with id 1 is stored and not taken as the answer.
      if (m.value("id", json()) == id && (m["op"] == "reply" || m["op"] == "done" || m["op"] == "error")) {
        exchange.answer = m;
        return exchange;
      }
      exchange.before.push_back(m);
    }
    // This failure doesn't stop the test; the caller gets back what was read, with `answer` still
    // null.
    ADD_FAILURE() << "no answer to " << request << "\n" << shell.stderr_text();
    return exchange;
  }
  Exchange invoke(const std::string& window, const std::string& cmd, json args = json::object(),
                  const std::string& origin = "app://localhost") {
    // Window label and origin are plain fields of the request, so a test can speak for any window,
    // even one that was never opened, or for a remote page.
    return send({{"op", "invoke"}, {"window", window}, {"origin", origin}, {"cmd", cmd}, {"args", std::move(args)}});
  }
  // The null default matches commands that succeed without returning anything.
  static json ok(json value = nullptr) { return {{"ok", true}, {"value", std::move(value)}}; }
  static json refused(const std::string& error) { return {{"ok", false}, {"error", error}}; }
  // Drops op and id from the answer, so it can be compared directly with ok() or refused(). An
  // answer with no "ok" field counts as a failure and shows its error text, or an empty string if
  // it has none.
  static json outcome(const Exchange& e) {
    json result = {{"ok", e.answer.value("ok", false)}};
    if (result["ok"] == true)
      result["value"] = e.answer["value"];
    else
      result["error"] = e.answer.value("error", "");
    return result;
  }
  // An ASSERT in this helper returns from the helper alone; the calling test carries on after it.
  void open_settings() {
    const auto created = invoke("main", "plugin:webview|create_webview_window",
                                {{"options",
                                  {{"label", "modal-settings"},
                                   {"url", "/?settingsPopup=1"},
                                   {"width", 840},
                                   {"height", 840},
                                   {"minWidth", 840},
                                   {"minHeight", 600},
                                   {"decorations", false},
                                   {"center", true}}}});
    ASSERT_EQ(outcome(created), ok());
    // The new window takes the focus from "main", which reports that too.
    std::vector<json> popups;
    // One request may bring several reports about the same window. They are collected in order and
    // the last one is checked, since it holds the final state.
    for (const auto& window : created.of("window"))
      if (window["label"] == "modal-settings") popups.push_back(window);
    ASSERT_FALSE(popups.empty());
    // The relative address passed in comes back resolved against the app's own origin.
    EXPECT_EQ(popups.back()["url"], "app://localhost/?settingsPopup=1");
    EXPECT_EQ(popups.back()["width"], 840);
    // Centred on a screen 1920 wide: (1920 - 840) / 2 = 540.
    EXPECT_EQ(popups.back()["x"], (1920 - 840) / 2);
    EXPECT_EQ(popups.back()["decorations"], false);
    EXPECT_EQ(popups.back()["focused"], true);
  }

  testing::TempDir home;
  testing::ShellProcess shell{QUILLO_BINARY, home.path()};
  int next_id = 100;
};

TEST_F(WindowsOverTheDriver, SetSizeFollowsTheCallersLabel) {
  open_settings();
  // The label in the arguments names the window to resize; the window that calls is given
  // separately. The refusals below reuse these arguments, so what differs is the caller, not the
  // target.
  const json args = {{"label", "modal-settings"}, {"value", {{"width", 900}, {"height", 700}}}};
  const auto resized = invoke("modal-settings", "plugin:window|set_size", args);
  ASSERT_EQ(outcome(resized), ok());
  // Width and height must arrive together in a single report, not as two changes.
  ASSERT_EQ(resized.of("window").size(), 1u);
  EXPECT_EQ(resized.of("window")[0]["label"], "modal-settings");
  EXPECT_EQ(resized.of("window")[0]["width"], 900);
  EXPECT_EQ(resized.of("window")[0]["height"], 700);

  // The label merely begins with a permitted one, so a check by prefix would wrongly let it
  // through.
  const auto strange = invoke("modal-settingsX", "plugin:window|set_size", args);
  EXPECT_EQ(outcome(strange), refused("Command plugin:window|set_size not allowed by ACL"));
  // No window report before the refusal means nothing was resized on the way to it.
  EXPECT_TRUE(strange.before.empty());
  // A remote page in a window of the right label gets nothing either, own commands included.
  EXPECT_EQ(outcome(invoke("main", "plugin:window|set_size", args, "https://api.example.com")),
            refused("Command plugin:window|set_size not allowed by ACL"));
  EXPECT_EQ(outcome(invoke("main", "get_app_instance_profile", json::object(), "https://api.example.com")),
            refused("Command get_app_instance_profile not allowed by ACL"));
  // Here label and origin are both in order and the command itself is what isn't granted to this
  // window.
  EXPECT_EQ(outcome(invoke("main", "plugin:window|maximize")),
            refused("Command plugin:window|maximize not allowed by ACL"));
}

TEST_F(WindowsOverTheDriver, TheListeningPageDecidesAboutAClose) {
  open_settings();
  // The listener is what turns the following close into a question to the page; the command
  // answers with the number 1.
  ASSERT_EQ(outcome(invoke("modal-settings", "plugin:event|listen",
                           {{"event", "window:close-requested"}, {"target", "modal-settings"}, {"handler", 1}})),
            ok(1));
  const auto request = send({{"op", "window_action"}, {"window", "modal-settings"}, {"action", "close"}});
  EXPECT_EQ(request.answer["op"], "done");
  EXPECT_EQ(request.of("event"), (std::vector<json>{{{"op", "event"},
                                                     {"window", "modal-settings"},
                                                     {"event", "window:close-requested"},
                                                     {"payload", {{"label", "modal-settings"}}}}}));
  // No window report may come with the event: the window stays open until the page decides.
  EXPECT_TRUE(request.of("window").empty());

  // Destroy closes the window although the listener is still registered, so a page can use it to
  // carry out its decision.
  const auto destroyed = invoke("modal-settings", "plugin:window|destroy");
  ASSERT_EQ(destroyed.of("window").size(), 1u);
  EXPECT_EQ(destroyed.of("window")[0]["closed"], true);

  // Without a listener the user's close closes the window.
  open_settings();
  // The window was opened again under the same label and no listener was added, so this also shows
  // that the earlier listener went away with the first window.
  const auto closed = send({{"op", "window_action"}, {"window", "modal-settings"}, {"action", "close"}});
  ASSERT_EQ(closed.of("window").size(), 1u);
  EXPECT_EQ(closed.of("window")[0]["closed"], true);
}

TEST_F(WindowsOverTheDriver, DialogsWaitForTheDriversAnswer) {
  // Sent directly, since invoke() would read on for a reply that can't come before the dialog is
  // answered further down.
  shell.send({{"op", "invoke"},
              {"id", 1},
              {"window", "main"},
              {"origin", "app://localhost"},
              {"cmd", "plugin:dialog|confirm"},
              {"args", {{"title", "退出"}, {"message", "确定退出吗？"}}}});
  const json dialog = shell.next_of("dialog");
  // Fields the request left out are reported too: the kind defaults to "info" and both button
  // labels to null.
  EXPECT_EQ(dialog, (json{{"op", "dialog"},
                          {"dialog", 1},
                          {"window", "main"},
                          {"type", "confirm"},
                          {"title", "退出"},
                          {"message", "确定退出吗？"},
                          {"kind", "info"},
                          {"okLabel", nullptr},
                          {"cancelLabel", nullptr}}));
  // An answer of the wrong type is turned down but leaves the dialog open, which the accepted
  // answer with the same number then proves.
  EXPECT_EQ(send({{"op", "answer_dialog"}, {"dialog", 1}, {"answer", "yes"}}).answer["error"],
            "a message dialog is answered with a boolean");
  const auto answered = send({{"op", "answer_dialog"}, {"dialog", 1}, {"answer", true}});
  EXPECT_EQ(answered.answer["op"], "done");
  // The held-back reply to request 1 has to follow the "done" for the answer. If it came first,
  // send() would already have moved it into `before` and this read would miss it.
  EXPECT_EQ(shell.next_of("reply"), (json{{"op", "reply"}, {"id", 1}, {"ok", true}, {"value", true}}));
  // A dialog takes one answer; after that its number is unknown.
  EXPECT_EQ(send({{"op", "answer_dialog"}, {"dialog", 1}, {"answer", true}}).answer["error"], "no open dialog 1");
}

TEST_F(WindowsOverTheDriver, UrlsGoToTheDesktopsHandlerWithinTheScope) {
  const auto opened = invoke("main", "plugin:opener|open_url", {{"url", "https://example.com/a b?c=\"d\""}});
  ASSERT_EQ(outcome(opened), ok());
  // The address reaches the program as one argument, with its space and quotes neither split nor
  // escaped.
  EXPECT_EQ(
      opened.of("spawn"),
      (std::vector<json>{{{"op", "spawn"}, {"program", "xdg-open"}, {"args", {"https://example.com/a b?c=\"d\""}}}}));
  const auto refused_file = invoke("main", "plugin:opener|open_url", {{"url", "file:///etc/passwd"}});
  EXPECT_EQ(outcome(refused_file), refused("Not allowed to open url file:///etc/passwd"));
  // The refusal must come before any program is started, not after.
  EXPECT_TRUE(refused_file.of("spawn").empty());
}

TEST_F(WindowsOverTheDriver, ARestartFreesTheInstanceSlotBeforeTheNextCopyStarts) {
  EXPECT_EQ(outcome(invoke("main", "get_app_instance_profile")), ok({{"id", "default"}, {"isDefault", true}}));
  // Sent directly because a restart is followed by an exit message, not by a reply to id 1.
  shell.send({{"op", "invoke"},
              {"id", 1},
              {"window", "main"},
              {"origin", "app://localhost"},
              {"cmd", "plugin:process|restart"}});
  // The exit is read before the spawn; the test relies on the shell reporting them in this order.
  EXPECT_EQ(shell.next_of("exit"), (json{{"op", "exit"}, {"code", 0}}));
  const json spawn = shell.next_of("spawn");
  // The shell reports its resolved path, so the expected one is made canonical as well, in case
  // the build path contains symbolic links.
  EXPECT_EQ(spawn["program"], std::filesystem::canonical(QUILLO_BINARY).string());
  EXPECT_EQ(spawn["args"], json::array({"--headless"}));
  // The next copy, started now, finds the first slot free.
  testing::ShellProcess next(QUILLO_BINARY, home.path());
  ASSERT_EQ(next.next_of("ready"), (json{{"op", "ready"}})) << next.stderr_text();
  // Both copies share one home folder and so compete for the same slots. "default" shows that the
  // slot was given up even though the first process hasn't been waited for yet; had it still been
  // held, the id would be "instance-2".
  EXPECT_EQ(next.invoke("get_app_instance_profile")["value"], (json{{"id", "default"}, {"isDefault", true}}));
  EXPECT_EQ(shell.wait(), 0);
}

}  // namespace
}  // namespace quillo
