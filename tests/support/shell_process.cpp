/*
 * Starts the shell with its stdin and stdout on pipes and trades one JSON message per line with
 * it. Messages are read on demand: invoke() reads the pipe until its reply comes and queues what
 * it passes over, and next() empties that queue before it reads again. Once the child has been
 * reaped pid_ is 0, which keeps later kills from doing anything.
 */
#include "support/shell_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace quillo::testing {

ShellProcess::ShellProcess(const std::string& binary, const std::filesystem::path& home) {
  int to_child[2], from_child[2];
  // Close-on-exec keeps the parent's pipe ends out of the child, which would otherwise hold its
  // own stdin open and never see it end. The copies that dup2 makes on 0 and 1 lack the flag and
  // survive.
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Numbers the logs so that several shells of one test process sharing a home don't truncate each
  // other's; the pid in the name is the test's, not the child's.
  static int counter = 0;
  stderr_path_ = home / ("stderr-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".log");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> env = {"XDG_DATA_HOME=" + (home / "data").string(),
                                  "XDG_CACHE_HOME=" + (home / "cache").string(), "HOME=" + home.string()};
  // Drops the inherited HOME and XDG_ variables, so the child sees only the ones set above.
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("XDG_") && !std::string_view(*e).starts_with("HOME=")) env.emplace_back(*e);
  std::vector<char*> envp;
  // Points into the strings of env, which must not change from here until the spawn.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = binary;
  std::string headless = "--headless";
  char* argv[] = {program.data(), headless.data(), nullptr};
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must let go of the child's ends: with its own copy of the write end open, reading
  // would never reach the end of output after the child exits.
  close(to_child[0]);
  close(from_child[1]);
  if (spawned != 0) throw std::runtime_error("spawn " + binary);
  in_ = fdopen(to_child[1], "w");
  out_ = fdopen(from_child[0], "r");
}

ShellProcess::~ShellProcess() {
  if (pid_ > 0) kill_now();
  if (in_) std::fclose(in_);
  if (out_) std::fclose(out_);
}

void ShellProcess::send(const nlohmann::json& request) { send_line(request.dump()); }

void ShellProcess::send_line(const std::string& line) {
  if (!in_) return;
  std::fwrite(line.data(), 1, line.size(), in_);
  std::fputc('\n', in_);
  std::fflush(in_);
}

std::pair<nlohmann::json, std::string> ShellProcess::read_message() {
  std::string line;
  int c;
  while ((c = std::fgetc(out_)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (line.empty()) return {nullptr, ""};
  return {nlohmann::json::parse(line), line};
}

nlohmann::json ShellProcess::next() {
  std::pair<nlohmann::json, std::string> message;
  if (!pending_.empty()) {
    message = std::move(pending_.front());
    pending_.pop_front();
  } else {
    message = read_message();
  }
  last_line_ = std::move(message.second);
  return message.first;
}

// Messages skipped here are dropped, not queued as invoke() does.
nlohmann::json ShellProcess::next_of(const std::string& op) {
  for (auto message = next(); !message.is_null(); message = next())
    if (message["op"] == op) return message;
  return nullptr;
}

nlohmann::json ShellProcess::invoke(const std::string& cmd, const nlohmann::json& args) {
  const int id = ++next_id_;
  send({{"op", "invoke"}, {"id", id}, {"window", "main"}, {"origin", "app://localhost"}, {"cmd", cmd}, {"args", args}});
  // Reads the pipe directly, not pending_, because the reply to an id just issued can't have been
  // queued earlier. last_line_ stays as next() left it.
  for (auto message = read_message(); !message.first.is_null(); message = read_message()) {
    if (message.first["op"] == "reply" && message.first["id"] == id) return message.first;
    pending_.push_back(std::move(message));
  }
  return nullptr;
}

void ShellProcess::close_input() {
  if (in_) std::fclose(in_);
  in_ = nullptr;
}

int ShellProcess::wait() {
  int status = 0;
  waitpid(pid_, &status, 0);
  // Forgets the reaped pid, since the system may give it to another process that the destructor
  // would then kill.
  pid_ = 0;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // An exit with code 3 gives 3, a death by SIGKILL gives -9.
  return WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
}

void ShellProcess::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

std::string ShellProcess::stderr_text() const {
  std::ifstream in(stderr_path_);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace quillo::testing
