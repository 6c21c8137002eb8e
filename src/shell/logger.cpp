/*
 * Writes log records as UTC-stamped lines to an optional console and to a set of files that are
 * rotated by size. Opening creates the folder and opens each file for appending; installing the
 * logger then routes the program's log calls to it through a sink. Each accepted record is
 * formatted once, then written under one mutex that also covers rotation. A file's tracked size
 * decides when it is renamed with a time stamp and started afresh.
 */
#include "shell/logger.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace quillo::shell {
namespace {

// Uses gmtime_r, which fills the caller's own struct; gmtime would share a static one between
// threads, and lines are formatted outside the lock.
std::tm utc(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return parts;
}

const char* level_name(log::Level level) {
  switch (level) {
    case log::Level::Error:
      return "ERROR";
    case log::Level::Warn:
      return "WARN";
    case log::Level::Info:
      return "INFO";
    case log::Level::Debug:
      return "DEBUG";
    case log::Level::Trace:
      return "TRACE";
  }
  // Reached only by a value outside the listed levels.
  return "INFO";
}

}  // namespace

std::string Logger::format_line(std::chrono::system_clock::time_point time, log::Level level, std::string_view target,
                                std::string_view message) {
  const std::tm t = utc(time);
  char stamp[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions: January is stored as 0 and
  // printed as 01.
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  std::string line = stamp;
  line += '[';
  line += target;
  line += "][";
  line += level_name(level);
  line += "] ";
  line += message;
  line += '\n';
  return line;
}

// Fails as a whole if the folder or one of the files cannot be opened; the destructor then closes
// the files already added.
Result<std::unique_ptr<Logger>> Logger::open(const std::filesystem::path& folder, std::vector<std::string> file_names,
                                             std::FILE* console, Clock clock) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail("create log dir failed: " + error.message());
  std::unique_ptr<Logger> logger(new Logger());
  logger->folder_ = folder;
  logger->console_ = console;
  logger->clock_ = std::move(clock);
  for (std::string& name : file_names) {
    FileTarget target;
    target.base_name = std::move(name);
    target.path = folder / (target.base_name + ".log");
    // "a" keeps earlier contents and "e" closes the handle on exec, so child programs do not
    // inherit it.
    target.file = std::fopen(target.path.c_str(), "ae");
    if (!target.file) return fail("open log file failed: " + std::string(std::strerror(errno)));
    // Lines left by earlier runs count towards the limit, so the size starts from the file on
    // disk.
    target.size = std::filesystem::file_size(target.path, error);
    if (error) target.size = 0;
    logger->files_.push_back(std::move(target));
  }
  return logger;
}

Logger::~Logger() {
  for (auto& target : files_)
    if (target.file) std::fclose(target.file);
}

void Logger::write(log::Level level, std::string_view target, std::string_view message) {
  // Levels that compare above Info are dropped before any formatting is done.
  if (level > log::Level::Info) return;
  const std::string line = format_line(clock_(), level, target, message);
  std::lock_guard lock(mutex_);
  for (int copy = 0; copy < 2 && console_; ++copy) std::fwrite(line.data(), 1, line.size(), console_);
  if (console_) std::fflush(console_);
  for (auto& file : files_) {
    // A failure in one file is reported on the console, if there is one, and the remaining files
    // still get the line.
    if (auto status = append(file, line); !status && console_)
      std::fprintf(console_, "log file %s: %s\n", file.path.c_str(), status.error().c_str());
  }
}

Status Logger::append(FileTarget& target, const std::string& line) {
  // A line that exactly reaches the limit still fits. An empty file is never rotated, so a single
  // line longer than the limit is written whole.
  if (target.size > 0 && target.size + line.size() > kMaxFileSize) QUILLO_TRY_STATUS(rotate(target));
  if (!target.file) return fail("log file is not open");
  // Flushing after each line hands it to the system at once, so it survives a crash of this
  // process.
  if (std::fwrite(line.data(), 1, line.size(), target.file) != line.size() || std::fflush(target.file) != 0)
    return fail("write log file failed: " + std::string(std::strerror(errno)));
  target.size += line.size();
  return {};
}

// Called from append with the mutex held; the stamp is the time of rotation, not of the file's
// first line.
Status Logger::rotate(FileTarget& target) {
  const std::tm t = utc(clock_());
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d_%02d-%02d-%02d.log", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  const std::filesystem::path rotated = folder_ / (target.base_name + stamp);
  std::error_code error;
  if (std::filesystem::exists(rotated, error)) {
    // An earlier rotation in the same second: move it aside to a free ".bak" name,
    // never over an older one.
    std::filesystem::path aside = rotated.string() + ".bak";
    // Tries ".bak", then ".bak.1", ".bak.2" and so on, because a rename would replace an existing
    // file.
    for (int n = 1; std::filesystem::exists(aside, error); ++n) aside = rotated.string() + ".bak." + std::to_string(n);
    std::filesystem::rename(rotated, aside, error);
    if (error) return fail("rotate log file failed: " + error.message());
  }
  std::fclose(target.file);
  target.file = nullptr;
  std::filesystem::rename(target.path, rotated, error);
  // Reopened before the rename's result is checked: after a failed rename this is the old file
  // again, and its unchanged size makes the next line try the rotation once more.
  target.file = std::fopen(target.path.c_str(), "ae");
  if (error) return fail("rotate log file failed: " + error.message());
  if (!target.file) return fail("open log file failed: " + std::string(std::strerror(errno)));
  target.size = 0;
  return {};
}

// Sets up two files with the same records, one named after the display name and one named
// "quillo". If opening fails, the previous sink stays in place.
Status install_app_logger(const std::filesystem::path& log_folder, const std::string& display_name,
                          std::FILE* console) {
  auto logger = Logger::open(log_folder, {display_name, "quillo"}, console);
  if (!logger) return fail(logger.error());
  // Shared ownership lets the sink be copied and keeps the logger alive for as long as a copy of
  // it exists.
  std::shared_ptr<Logger> shared = std::move(*logger);
  log::set_sink([shared](log::Level level, std::string_view target, std::string_view message) {
    shared->write(level, target, message);
  });
  return {};
}

}  // namespace quillo::shell
