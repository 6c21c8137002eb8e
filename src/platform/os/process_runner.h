#pragma once
// Starting other programs: always an argument list, never a shell command line.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace quillo::platform {

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts `program` (looked up in PATH unless it holds a "/") with `arguments` and
  // does not wait for it. The child inherits the standard streams and nothing else.
  // Errors carry the system's text.
  virtual Status spawn(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// The system's own runner; children are reaped in the background.
std::unique_ptr<ProcessRunner> system_process_runner();

// The running executable's own file.
Result<std::filesystem::path> current_executable();

}  // namespace quillo::platform
