// The real executable on the headless backend, driven over stdin/stdout.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "common/base64.h"
#include "support/temp_dir.h"

extern char** environ;

namespace quillo {
namespace {

class ShellProcess {
 public:
  explicit ShellProcess(const std::filesystem::path& home) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> env = {"XDG_DATA_HOME=" + (home / "data").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
                                    "HOME=" + home.string()};
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("XDG_") && !std::string_view(*e).starts_with("HOME=")) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char binary[] = QUILLO_BINARY;
    char headless[] = "--headless";
    char* argv[] = {binary, headless, nullptr};
    if (posix_spawn(&pid_, binary, &actions, nullptr, argv, envp.data()) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    in_ = fdopen(to_child[1], "w");
    out_ = fdopen(from_child[0], "r");
  }
  ~ShellProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
  }

  void send(const nlohmann::json& request) {
    std::fputs((request.dump() + "\n").c_str(), in_);
    std::fflush(in_);
  }
  // The next message, or null at end of output.
  nlohmann::json next() {
    std::string line;
    for (int c; (c = std::fgetc(out_)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
    if (line.empty()) return nullptr;
    return nlohmann::json::parse(line);
  }
  // Skips window messages and returns the next of the given op.
  nlohmann::json next_of(const std::string& op) {
    for (auto message = next(); !message.is_null(); message = next())
      if (message["op"] == op) return message;
    return nullptr;
  }
  void close_input() {
    std::fclose(in_);
    in_ = nullptr;
  }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

TEST(HeadlessProcess, StartsAnswersAndExitsAtEndOfInput) {
  testing::TempDir home;
  ShellProcess shell(home.path());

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

  shell.send({{"op", "invoke"}, {"id", 1}, {"window", "main"}, {"origin", "app://localhost"}, {"cmd", "no_such_command"}, {"args", nlohmann::json::object()}});
  EXPECT_EQ(shell.next(), (nlohmann::json{{"op", "reply"}, {"id", 1}, {"ok", false}, {"error", "Command no_such_command not found"}}));

  shell.send({{"op", "invoke"}, {"id", 2}, {"window", "main"}, {"origin", "app://localhost"}, {"cmd", "plugin:app|version"}});
  EXPECT_EQ(shell.next(), (nlohmann::json{{"op", "reply"}, {"id", 2}, {"ok", true}, {"value", "1.4.3"}}));

  shell.send({{"op", "invoke"}, {"id", 3}, {"window", "main"}, {"origin", "app://localhost"}, {"cmd", "plugin:event|emit"},
              {"args", {{"event", "zq:ping"}, {"payload", {{"n", 1}}}}}});
  EXPECT_EQ(shell.next(), (nlohmann::json{{"op", "event"}, {"window", "main"}, {"event", "zq:ping"}, {"payload", {{"n", 1}}}}));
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

}  // namespace
}  // namespace quillo
