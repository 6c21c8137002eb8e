// Logging, size restore, tray and close behaviour through the real executable.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "support/shell_process.h"
#include "support/temp_dir.h"

namespace quillo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ShellProcess;

using testing::ok;

// Drives the real executable through its start, logging, window size, tray and close paths, and
// checks messages, exit codes and files on disk. Most tests start a process in a temporary home,
// wait for ready, then send commands and read what comes back in order. The two start-up tests
// instead run the binary through a shell with almost no environment and look at its output and
// exit code. Settings that matter only at start are tested with two processes, one after the
// other, in the same home.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The last window message for "main" up to "ready".
json start_and_main_window(ShellProcess& shell) {
  json main;
  // A null message ends the loop as well, so a process that stops before ready does not hang the
  // test. Later window messages replace earlier ones because setup restyles the window after
  // creating it.
  for (auto message = shell.next(); !message.is_null(); message = shell.next()) {
    if (message["op"] == "window" && message["label"] == "main") main = message;
    if (message["op"] == "ready") break;
  }
  return main;
}

// The output and exit code of `binary` with `arguments`, started with no display and an
// empty environment but for HOME.
std::pair<std::string, int> run_without_display(const fs::path& home, const std::string& binary,
                                                const std::string& arguments) {
  // The paths stand in single quotes, so they may hold spaces but no single quote. Error output is
  // merged into the pipe, since the tests look for messages in either stream.
  const std::string command = "env -i HOME='" + home.string() + "' '" + binary + "' " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {"popen failed", -1};
  std::string output;
  char buffer[512];
  // Reads to the end of the output before pclose, so the child is never cut off while it still has
  // text to write.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // The code is -1 when the command did not end by a normal exit, which no expected exit code can
  // match.
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// --help prints the options and ends with 0 before anything starts: no display is
// needed (none is given) and the home folder stays empty.
TEST(ShellProcess, HelpPrintsUsageAndExitsWithoutStarting) {
  testing::TempDir home;
  const auto [output, code] = run_without_display(home.path(), QUILLO_BINARY, "--help");
  EXPECT_EQ(code, 0) << output;
  // With a start position of 0, rfind can match only at the very beginning, so nothing may be
  // printed ahead of the usage line.
  EXPECT_EQ(output.rfind("Usage: quillo [options]\n", 0), 0u) << output;
  for (const char* option : {"--help", "--headless", "--snapshot <file>", "--bench-ipc <count>"})
    EXPECT_NE(output.find(option), std::string::npos) << option;
  EXPECT_TRUE(fs::is_empty(home.path()));
}

// Windows come from the module beside the executable, loaded with every symbol bound: a
// start without a display gets as far as GTK's refusal, so the module loaded and found
// all it needs in the executable. A copy of the executable without its module says so.
TEST(ShellProcess, WindowModuleLoadsBesideTheExecutableOrTheStartSaysWhy) {
  testing::TempDir home;
  const auto [refused, refused_code] = run_without_display(home.path(), QUILLO_BINARY, "");
  EXPECT_EQ(refused_code, 101) << refused;
  EXPECT_NE(refused.find("cannot open a display"), std::string::npos) << refused;

  testing::TempDir alone;
  // Only the executable is copied, into a folder of its own, so a module looked up beside it
  // cannot be found there.
  const fs::path copy = alone.path() / "quillo";
  fs::copy_file(QUILLO_BINARY, copy);
  const auto [missing, missing_code] = run_without_display(home.path(), copy.string(), "");
  EXPECT_NE(missing_code, 0) << missing;
  EXPECT_NE(missing.find("cannot load the window backend: "), std::string::npos) << missing;
  EXPECT_NE(missing.find("libquillo-gtk.so"), std::string::npos) << missing;
}

TEST(ShellProcess, LogLinesAndRotationOnDisk) {
  testing::TempDir home;
  ShellProcess shell(QUILLO_BINARY, home.path());
  ASSERT_FALSE(shell.next_of("ready").is_null());
  ok(shell.invoke("frontend_debug_log", {{"message", "hello 你好"}}));
  const fs::path logs = home.path() / "cache" / "com.vellik.quillo.desktop" / "logs";
  // regex_match has to cover the whole file, so this also proves that there is exactly one line,
  // ended by a newline, in each of the two files.
  const std::regex line(
      R"(\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[app_lib\]\[INFO\] \[tovel-k\]\[frontend-debug\] hello 你好\n)");
  for (const char* name : {"奎洛.log", "quillo.log"})
    EXPECT_TRUE(std::regex_match(read(logs / name), line)) << name << ": " << read(logs / name);

  // Each line is 1000 characters plus a prefix of 64 and a newline, so 45 of them make about
  // 48,000 bytes. That is more than one file of 40,000 and less than two, hence a single rotation
  // for each target.
  const std::string big(1000, 'x');
  for (int i = 0; i < 45; ++i) ok(shell.invoke("frontend_debug_log", {{"message", big}}));
  const std::regex rotated(R"((quillo|奎洛)_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log)");
  int rotated_files = 0;
  for (const auto& entry : fs::directory_iterator(logs))
    if (std::regex_match(entry.path().filename().string(), rotated)) {
      ++rotated_files;
      EXPECT_LE(fs::file_size(entry.path()), 40000u);
    }
  EXPECT_EQ(rotated_files, 2);  // one for each file target
  EXPECT_LE(fs::file_size(logs / "quillo.log"), 40000u);
}

TEST(ShellProcess, SizeRestoreOnlyWhenEveryConditionHolds) {
  // The values that together allow the restore; each case below changes at most one key. The user
  // ids match only once the blanks around 42 are trimmed, and the size is rounded: 1280.4 gives
  // 1280 and 800.5 gives 801.
  const std::vector<std::pair<std::string, std::string>> signed_in = {
      {"access_token", "a"},       {"refresh_token", "r"},
      {"user_sig", "s"},           {"im_user_id", "i"},
      {"auto_login_enabled", "1"}, {"auto_login_user_id", " 42 "},
      {"active_user_id", "42"},    {"ui_main_window_size_", R"({"width":1280.4,"height":800.5})"}};
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> changes;
    double width, height;
    bool resizable;
  };
  // The rows with 320 by 530 expect the fixed sign-in size that the window has by default. In the
  // last row both widths would be acceptable alone; the repeated member is what rules the size
  // out.
  const Case cases[] = {
      {"every condition holds", {}, 1280, 801, true},
      {"array form", {{"ui_main_window_size_", "[1200,760]"}}, 1200, 760, true},
      {"email sign-in", {{"last_grant_type", "frontendEmail"}}, 320, 530, false},
      {"auto sign-in off", {{"auto_login_enabled", "0"}}, 320, 530, false},
      {"another user", {{"active_user_id", "7"}}, 320, 530, false},
      {"no token", {{"user_sig", " "}}, 320, 530, false},
      {"too narrow", {{"ui_main_window_size_", R"({"width":300,"height":900})"}}, 320, 530, false},
      {"repeated member", {{"ui_main_window_size_", R"({"width":1000,"height":700,"width":1100})"}}, 320, 530, false},
  };
  for (const auto& c : cases) {
    // A new home for each case keeps the values of one from leaking into the next. The first
    // process must have ended before the second starts, which reads the stored values while
    // setting up its window.
    testing::TempDir home;
    {
      ShellProcess first(QUILLO_BINARY, home.path());
      ASSERT_FALSE(first.next_of("ready").is_null());
      auto values = signed_in;
      // The changes go after the base values, so a key present in both is written twice and the
      // later write is the one that counts.
      values.insert(values.end(), c.changes.begin(), c.changes.end());
      for (const auto& [key, value] : values)
        ok(first.invoke("set_auth_storage_value", {{"key", key}, {"value", value}}));
      first.close_input();
      ASSERT_EQ(first.wait(), 0);
    }
    ShellProcess second(QUILLO_BINARY, home.path());
    const json main = start_and_main_window(second);
    EXPECT_EQ(main["width"], c.width) << c.name;
    EXPECT_EQ(main["height"], c.height) << c.name;
    EXPECT_EQ(main["resizable"], c.resizable) << c.name;
    EXPECT_EQ(main["decorations"], false) << c.name;
  }
}

TEST(ShellProcess, TrayHoverTooltipAndQuit) {
  testing::TempDir home;
  ShellProcess shell(QUILLO_BINARY, home.path());
  ASSERT_FALSE(shell.next_of("ready").is_null());
  const json rect = {{"x", 1800.0}, {"y", 1040.0}, {"width", 24.0}, {"height", 24.0}};
  // A move is reported with the phase "enter", so the page sees two phases for three kinds of
  // event, and a repeated move is still sent on.
  for (const char* event : {"enter", "move", "move", "leave"}) {
    shell.send({{"op", "tray"}, {"event", event}, {"rect", rect}});
    const json message = shell.next_of("event");
    EXPECT_EQ(message["window"], "main");
    EXPECT_EQ(message["event"], "zq:tray-hover-state");
    // Members in the order the page reads them.
    const std::string phase = std::string(event) == "leave" ? "leave" : "enter";
    EXPECT_NE(shell.last_line().find(R"("payload":{"phase":")" + phase +
                                     R"(","rect":{"x":1800.0,"y":1040.0,"width":24.0,"height":24.0}})"),
              std::string::npos)
        << shell.last_line();
  }
  for (auto [count, tooltip] :
       {std::pair<int, const char*>{3, "奎洛 (3 条未读)"}, {150, "奎洛 (150 条未读)"}, {0, "奎洛"}, {-5, "奎洛"}}) {
    ok(shell.invoke("set_main_tray_unread_count", {{"count", count}}));
    // The tray reports a change for the title and one for the tooltip; the last counts.
    json tray;
    // Both messages have to be taken here, even for -5 after 0 where the tooltip stays the same.
    // One left unread would be mistaken for the answer to the next count.
    for (int i = 0; i < 2; ++i) tray = shell.next_of("tray");
    EXPECT_EQ(tray["tooltip"], tooltip);
    EXPECT_EQ(tray["id"], "main-tray");
  }
  ok(shell.invoke("set_main_tray_icon_visible", {{"visible", false}}));
  EXPECT_EQ(shell.next_of("tray")["visible"], false);
  // No window with this label was opened, and that is answered with false, not with an error.
  EXPECT_EQ(ok(shell.invoke("bring_window_to_front", {{"label", "modal-settings"}})), false);
  shell.send({{"op", "menu"}, {"id", "quit_app"}});
  EXPECT_EQ(shell.next_of("exit"), (json{{"op", "exit"}, {"code", 0}}));
  EXPECT_EQ(shell.wait(), 0);
}

TEST(ShellProcess, CloseBehaviour) {
  {
    testing::TempDir home;
    ShellProcess shell(QUILLO_BINARY, home.path());
    ASSERT_FALSE(shell.next_of("ready").is_null());
    // The blanks around the word are trimmed. Hiding leaves the process running, which the click
    // that follows depends on.
    ok(shell.invoke("apply_main_window_close_behavior", {{"behavior", " hide "}}));
    const json hidden = shell.next_of("window");
    EXPECT_EQ(hidden["label"], "main");
    EXPECT_EQ(hidden["visible"], false);
    // The tray's left click brings it back.
    shell.send({{"op", "tray"}, {"event", "click"}, {"button", "left"}, {"state", "up"}});
    EXPECT_EQ(shell.next_of("window")["visible"], true);
  }
  // An empty or unknown behavior closes the application just as "exit" does. Each one needs its
  // own process, since the command ends it.
  for (const char* behavior : {"exit", "", "minimize"}) {
    testing::TempDir home;
    ShellProcess shell(QUILLO_BINARY, home.path());
    ASSERT_FALSE(shell.next_of("ready").is_null());
    // The process ends; the answer may not get out before it does.
    shell.send({{"op", "invoke"},
                {"id", 1},
                {"window", "main"},
                {"origin", "app://localhost"},
                {"cmd", "apply_main_window_close_behavior"},
                {"args", {{"behavior", behavior}}}});
    EXPECT_EQ(shell.next_of("exit"), (json{{"op", "exit"}, {"code", 0}})) << behavior;
    EXPECT_EQ(shell.wait(), 0) << behavior;
  }
}

}  // namespace
}  // namespace quillo
