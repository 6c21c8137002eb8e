#pragma once
// `quillo --headless` as a child process, spoken to over the driver protocol.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace quillo::testing {

class ShellProcess {
 public:
  // HOME and the XDG data and cache homes point below `home`; stderr goes to
  // `home`/stderr-<pid>.log so a failing test can show it.
  ShellProcess(const std::string& binary, const std::filesystem::path& home);
  ~ShellProcess();
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;

  void send(const nlohmann::json& request);
  // One request line as written (members in the order given).
  void send_line(const std::string& line);
  // The next message, or null at end of output. Messages that invoke() passed
  // over come first, in order.
  nlohmann::json next();
  // The text of the message next() returned last, members in the order sent.
  const std::string& last_line() const { return last_line_; }
  // Skips other messages up to the next of the given op (null at end of output).
  nlohmann::json next_of(const std::string& op);
  // Sends an invoke from window "main" on the app origin and returns its reply.
  nlohmann::json invoke(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object());
  void close_input();
  // Waits for the exit; the exit code, or -signal.
  int wait();
  void kill_now();
  std::string stderr_text() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::filesystem::path stderr_path_;
  int next_id_ = 1000;
  std::deque<std::pair<nlohmann::json, std::string>> pending_;
  std::string last_line_;
  std::pair<nlohmann::json, std::string> read_message();
};

// A reply's value, expecting it to have succeeded.
inline nlohmann::json ok(const nlohmann::json& reply) {
  EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
  return reply.value("value", nlohmann::json());
}

// A reply's error text, expecting it to have failed.
inline std::string error(const nlohmann::json& reply) {
  EXPECT_EQ(reply.value("ok", true), false) << reply.dump();
  return reply.value("error", "");
}

}  // namespace quillo::testing
