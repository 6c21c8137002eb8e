#pragma once
// The process-wide logger: records of level Info and above go twice to the
// console and once to each of two files in the app log folder, which are rotated
// by renaming once they would pass 40000 bytes; every rotated file is kept.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "common/result.h"

namespace quillo::shell {

class Logger {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  static constexpr std::uintmax_t kMaxFileSize = 40000;

  // `console` receives the two console copies (stdout; stderr where stdout
  // carries a protocol). `file_names` are the base names of the file targets.
  static Result<std::unique_ptr<Logger>> open(const std::filesystem::path& folder, std::vector<std::string> file_names,
                                              std::FILE* console, Clock clock = std::chrono::system_clock::now);
  ~Logger();

  void write(log::Level level, std::string_view target, std::string_view message);
  // "[2026-01-02][03:04:05][target][INFO] message"
  static std::string format_line(std::chrono::system_clock::time_point time, log::Level level, std::string_view target,
                                 std::string_view message);

 private:
  struct FileTarget {
    std::filesystem::path path;
    std::string base_name;
    std::FILE* file = nullptr;
    std::uintmax_t size = 0;
  };
  Logger() = default;
  Status append(FileTarget& target, const std::string& line);
  Status rotate(FileTarget& target);

  std::mutex mutex_;
  std::filesystem::path folder_;
  std::vector<FileTarget> files_;
  std::FILE* console_ = nullptr;
  Clock clock_;
};

// Builds the logger of the running application (app log folder, the display name's
// and the product word's files) and installs it as the process-wide sink.
Status install_app_logger(const std::filesystem::path& log_folder, const std::string& display_name, std::FILE* console);

}  // namespace quillo::shell
