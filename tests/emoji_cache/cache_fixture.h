#pragma once
// Shared pieces of the emoji cache tests: a cache in a fresh folder, small file
// helpers and a capture of the log records.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "emoji_cache/cache_paths.h"
#include "support/temp_dir.h"

namespace quillo::emoji_cache::testing {

namespace fs = std::filesystem;

inline void write_file(const fs::path& path, const std::string& content = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The names directly inside a folder, sorted.
inline std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A cache whose root is "<temp>/emoji".
struct TempCache {
  quillo::testing::TempDir temp;
  EmojiCacheContext context{"com.vellik.quillo.desktop", {.base_dir = temp.path()}};
  fs::path root() const { return temp.path() / "emoji"; }
};

struct LogRecord {
  log::Level level;
  std::string target;
  std::string message;
};

// Log messages with their measured durations replaced by "#", so lines compare exactly.
inline std::string durations_hidden(const std::string& message) {
  static const std::regex duration(R"((elapsed|downloadElapsed|writeElapsed|totalElapsed)=\d+ms)");
  return std::regex_replace(message, duration, "$1=#ms");
}

// Records every log record while it lives.
class LogCapture {
 public:
  LogCapture() {
    log::set_sink([this](log::Level level, std::string_view target, std::string_view message) {
      std::lock_guard lock(mutex_);
      records_.push_back({level, std::string(target), std::string(message)});
    });
  }
  ~LogCapture() { log::set_sink(nullptr); }

  std::vector<LogRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& record : records()) out.push_back(record.message);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
};

}  // namespace quillo::emoji_cache::testing
