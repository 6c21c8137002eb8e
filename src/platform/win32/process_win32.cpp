// Programs started through CreateProcessW: the settings interpreter (waited for)
// and the process runner, which launches the update installer (not waited for).
#include <windows.h>

#include "platform/os/command_line.h"
#include "platform/os/process_runner.h"
#include "platform/os/registry.h"
#include "platform/win32/process.h"
#include "platform/win32/win32_text.h"

namespace quillo::platform {
namespace {

using win32::error_text;
using win32::to_utf8;
using win32::to_wide;

class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (info_.hProcess) CloseHandle(info_.hProcess);
    if (info_.hThread) CloseHandle(info_.hThread);
  }
  PROCESS_INFORMATION* out() { return &info_; }
  HANDLE handle() const { return info_.hProcess; }

 private:
  PROCESS_INFORMATION info_{};
};

// `search`: let the system look for a program named without a folder.
Status start(std::string_view program, std::span<const std::string> arguments, bool search, DWORD flags,
             Process& process) {
  const std::string line = QUILLO_TRY(windows_command_line(program, arguments));
  const std::wstring application = to_wide(program);
  std::wstring command_line = to_wide(line);  // CreateProcessW may write into it
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // No handle of ours is inherited.
  if (!CreateProcessW(search ? nullptr : application.c_str(), command_line.data(), nullptr, nullptr, FALSE, flags,
                      nullptr, nullptr, &startup, process.out()))
    return fail(error_text(GetLastError()));
  return {};
}

class SystemProcessRunner final : public ProcessRunner {
 public:
  Status spawn(const std::string& program, const std::vector<std::string>& arguments) override {
    Process process;  // the handles are closed at once; the program runs on
    const bool search = program.find_first_of("\\/") == std::string::npos;
    if (auto started = start(program, arguments, search, 0, process); !started)
      return fail(program + ": " + started.error());
    return {};
  }
};

// The running executable's path as the system gives it, in UTF-16.
std::optional<std::wstring> module_file_name() {
  std::wstring path(MAX_PATH, L'\0');
  while (path.size() <= 32768) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // cut short: try a larger buffer
  }
  return std::nullopt;
}

}  // namespace

Result<unsigned long> win32::run_command_line(std::string_view program, std::span<const std::string> arguments) {
  Process process;
  QUILLO_TRY_STATUS(start(program, arguments, false, CREATE_NO_WINDOW, process));
  if (WaitForSingleObject(process.handle(), INFINITE) != WAIT_OBJECT_0) return fail(error_text(GetLastError()));
  DWORD code = 0;
  if (!GetExitCodeProcess(process.handle(), &code)) return fail(error_text(GetLastError()));
  return static_cast<unsigned long>(code);
}

std::unique_ptr<ProcessRunner> system_process_runner() { return std::make_unique<SystemProcessRunner>(); }

Result<std::filesystem::path> current_executable() {
  auto path = module_file_name();
  if (!path) return fail("cannot find the running executable: " + error_text(GetLastError()));
  return std::filesystem::path(*path);
}

std::optional<std::string> running_executable_path() {
  auto path = module_file_name();
  if (!path) return std::nullopt;
  return to_utf8(*path);
}

}  // namespace quillo::platform
