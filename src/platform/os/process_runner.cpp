/*
 * Starts programs through posix_spawnp and finds the running executable through procfs. A spawn
 * builds the argument array, limits the child to the standard streams, and leaves waiting for it
 * to a detached thread, so the caller gets only the result of the start.
 */
#include "platform/os/process_runner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace quillo::platform {
namespace {

class SystemProcessRunner final : public ProcessRunner {
 public:
  Status spawn(const std::string& program, const std::vector<std::string>& arguments) override {
    std::vector<std::string> argv_text;
    argv_text.reserve(arguments.size() + 1);
    argv_text.push_back(program);
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    // These pointers refer into argv_text, so that vector must be complete before this loop and
    // outlive the spawn call. The array must end with a null pointer.
    std::vector<char*> argv;
    for (auto& argument : argv_text) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors without close-on-exec (sockets, databases of libraries) stay ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno.
    if (error != 0) return fail(program + ": " + std::system_category().message(error));
    // Without a wait the ended child would stay a zombie. The thread outlives this call, so it
    // copies pid; the exit status is dropped.
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return {};
  }
};

}  // namespace

std::unique_ptr<ProcessRunner> system_process_runner() { return std::make_unique<SystemProcessRunner>(); }

Result<std::filesystem::path> current_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("cannot find the running executable: " + error.message());
  return path;
}

}  // namespace quillo::platform
