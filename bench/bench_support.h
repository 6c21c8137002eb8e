#pragma once
// Shared pieces of the benchmark programs: statistics, child processes with
// pipes, a private home folder and the summary line bench/run collects.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

// Paths the build compiles in; empty when a program is built alone (then pass
// --shell, --bare and --dist).
#ifndef QUILLO_BENCH_SHELL
#define QUILLO_BENCH_SHELL ""
#endif
#ifndef QUILLO_BENCH_BARE
#define QUILLO_BENCH_BARE ""
#endif
#ifndef QUILLO_BENCH_DIST
#define QUILLO_BENCH_DIST ""
#endif

namespace quillo::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stats {
  double median = 0;
  double p90 = 0;
  double min = 0;
  double max = 0;
};

inline Stats stats_of(std::vector<double> samples) {
  Stats s;
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  // Nearest rank.
  s.p90 = samples[static_cast<size_t>(std::ceil(0.9 * static_cast<double>(n))) - 1];
  s.min = samples.front();
  s.max = samples.back();
  return s;
}

// One line bench/run gathers into its table: what, measured, baseline, ratio.
inline void summary(const std::string& what, const std::string& measured, const std::string& baseline, double ratio) {
  std::printf("#summary\t%s\t%s\t%s\t%.2f\n", what.c_str(), measured.c_str(), baseline.c_str(), ratio);
  std::fflush(stdout);
}

inline std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

[[noreturn]] inline void die(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::exit(1);
}

// "--name value" from the command line, or `fallback`.
inline std::string option(int argc, char** argv, std::string_view name, std::string fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == name) return argv[i + 1];
  return fallback;
}

inline int int_option(int argc, char** argv, std::string_view name, int fallback) {
  const std::string text = option(argc, argv, name, "");
  if (text.empty()) return fallback;
  const int value = std::atoi(text.c_str());
  if (value <= 0) die(std::string(name) + " needs a positive number");
  return value;
}

// A throwaway HOME and XDG folders so runs neither read nor touch the user's data.
class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) die("cannot create a temporary folder");
    path_ = pattern;
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  std::vector<std::string> environment() const {
    return {"HOME=" + path_.string(), "XDG_DATA_HOME=" + (path_ / "data").string(),
            "XDG_CACHE_HOME=" + (path_ / "cache").string(), "XDG_CONFIG_HOME=" + (path_ / "config").string()};
  }

 private:
  std::filesystem::path path_;
};

// A child in its own process group (so WebKit's helper processes go with it),
// with optional pipes to its stdin and from its stdout or stderr.
class Child {
 public:
  struct Options {
    bool pipe_stdin = false;
    bool pipe_stdout = false;
    bool pipe_stderr = false;
    std::vector<std::string> environment;  // "NAME=value" entries added to ours
  };

  Child(const std::vector<std::string>& argv, const Options& options) {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if ((options.pipe_stdin && pipe2(in, O_CLOEXEC)) || (options.pipe_stdout && pipe2(out, O_CLOEXEC)) ||
        (options.pipe_stderr && pipe2(err, O_CLOEXEC)))
      die("cannot create a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.pipe_stdin)
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.pipe_stdout)
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (options.pipe_stderr)
      posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    else
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view text(*entry);
      const auto name = text.substr(0, text.find('=') + 1);
      const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                        [&](const std::string& e) { return e.starts_with(name); });
      if (!replaced) environment.emplace_back(text);
    }
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> env_pointers, arg_pointers;
    for (auto& e : environment) env_pointers.push_back(e.data());
    env_pointers.push_back(nullptr);
    std::vector<std::string> args = argv;
    for (auto& a : args) arg_pointers.push_back(a.data());
    arg_pointers.push_back(nullptr);

    const int status =
        posix_spawn(&pid_, args[0].c_str(), &actions, &attributes, arg_pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (status != 0) die("cannot start " + args[0] + ": " + std::strerror(status));
    for (int fd : {in[0], out[1], err[1]})
      if (fd >= 0) close(fd);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }

  ~Child() {
    for (int fd : {in_, out_, err_})
      if (fd >= 0) close(fd);
    if (pid_ > 0 && !reaped_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  bool write_all(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::write(in_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  void close_stdin() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  // The next line from stdout (or stderr); nothing on end of file or timeout.
  std::optional<std::string> stdout_line(std::chrono::milliseconds timeout) { return line(out_, out_buffer_, timeout); }
  std::optional<std::string> stderr_line(std::chrono::milliseconds timeout) { return line(err_, err_buffer_, timeout); }

  // Waits up to `timeout` for the exit, then kills the whole group; the exit code,
  // or nothing if it had to be killed.
  std::optional<int> finish(std::chrono::milliseconds timeout) {
    std::optional<int> code;
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    for (;;) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        if (WIFEXITED(status)) code = WEXITSTATUS(status);
        break;
      }
      if (Clock::now() >= deadline) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      usleep(2000);
    }
    reaped_ = true;
    kill(-pid_, SIGKILL);  // helpers that outlived their parent
    return code;
  }

 private:
  static std::optional<std::string> line(int fd, std::string& buffer, std::chrono::milliseconds timeout) {
    if (fd < 0) return std::nullopt;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      if (const auto end = buffer.find('\n'); end != std::string::npos) {
        std::string text = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return text;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{fd, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffer.append(chunk, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string out_buffer_, err_buffer_;
};

// The shell and its baseline program, each as a command line.
using ProgramPair = std::array<std::pair<const char*, std::vector<std::string>>, 2>;

// One uncounted run of each (it fills caches), then `runs` rounds in which the two
// alternate which goes first, so neither always follows the other. Samples by name.
template <class Measure>
std::map<std::string, std::vector<double>> alternate_samples(const ProgramPair& programs, int runs, Measure measure) {
  std::map<std::string, std::vector<double>> samples;
  for (const auto& [name, command] : programs) measure(command);
  for (int run = 0; run < runs; ++run) {
    for (int k = 0; k < 2; ++k) {
      const auto& [name, command] = programs[(run + k) % 2];
      samples[name].push_back(measure(command));
    }
  }
  return samples;
}

}  // namespace quillo::bench
