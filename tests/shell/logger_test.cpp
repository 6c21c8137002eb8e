// The logger's line format, level filter and rotation.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "shell/logger.h"
#include "support/temp_dir.h"

namespace quillo::shell {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

Clock::time_point at(int hour, int minute, int second) {
  // 2026-03-04 in UTC.
  return Clock::time_point(std::chrono::seconds(1772582400 + hour * 3600 + minute * 60 + second));
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(Logger, LineFormatAndLevels) {
  EXPECT_EQ(Logger::format_line(at(3, 4, 5), log::Level::Info, "app_lib", "[tovel-k][frontend-debug] hi"),
            "[2026-03-04][03:04:05][app_lib][INFO] [tovel-k][frontend-debug] hi\n");
  EXPECT_EQ(Logger::format_line(at(23, 0, 0), log::Level::Warn, "t", "m"), "[2026-03-04][23:00:00][t][WARN] m\n");

  testing::TempDir dir;
  std::FILE* console = std::tmpfile();
  auto logger = Logger::open(dir.path() / "logs", {"奎洛", "quillo"}, console, [] { return at(1, 2, 3); });
  ASSERT_TRUE(logger) << logger.error();
  (*logger)->write(log::Level::Info, "app_lib", "kept");
  (*logger)->write(log::Level::Error, "app_lib", "also kept");
  (*logger)->write(log::Level::Debug, "app_lib", "dropped");
  (*logger)->write(log::Level::Trace, "app_lib", "dropped");
  const std::string expected =
      "[2026-03-04][01:02:03][app_lib][INFO] kept\n[2026-03-04][01:02:03][app_lib][ERROR] also kept\n";
  EXPECT_EQ(read(dir.path() / "logs" / "奎洛.log"), expected);
  EXPECT_EQ(read(dir.path() / "logs" / "quillo.log"), expected);
  // Twice to the console.
  std::rewind(console);
  std::string printed(4096, '\0');
  printed.resize(std::fread(printed.data(), 1, printed.size(), console));
  EXPECT_EQ(printed,
            "[2026-03-04][01:02:03][app_lib][INFO] kept\n[2026-03-04][01:02:03][app_lib][INFO] kept\n"
            "[2026-03-04][01:02:03][app_lib][ERROR] also kept\n[2026-03-04][01:02:03][app_lib][ERROR] also kept\n");
  std::fclose(console);
}

// Fills quillo.log to `size` bytes before the logger opens it.
void prefill(const fs::path& folder, std::size_t size) {
  fs::create_directories(folder);
  std::ofstream(folder / "quillo.log", std::ios::binary) << std::string(size, 'x');
}

TEST(Logger, RotatesOnlyWhenTheWriteWouldPassTheLimit) {
  // A 20-byte line: "[2026-03-04][01:02:03][t][INFO] " is 32 bytes, so pad the message.
  const std::string line_message = "";
  const std::size_t line = Logger::format_line(at(1, 2, 3), log::Level::Info, "t", line_message).size();
  struct Case {
    std::size_t existing;
    bool rotates;
  };
  for (const Case c : {Case{Logger::kMaxFileSize - line + 1, true}, Case{Logger::kMaxFileSize - line, false}}) {
    testing::TempDir dir;
    const fs::path folder = dir.path() / "logs";
    prefill(folder, c.existing);
    auto logger = Logger::open(folder, {"quillo"}, nullptr, [] { return at(1, 2, 3); });
    ASSERT_TRUE(logger);
    (*logger)->write(log::Level::Info, "t", line_message);
    const fs::path rotated = folder / "quillo_2026-03-04_01-02-03.log";
    EXPECT_EQ(fs::exists(rotated), c.rotates) << c.existing;
    EXPECT_EQ(fs::file_size(folder / "quillo.log"), c.rotates ? line : c.existing + line);
    if (c.rotates) EXPECT_EQ(fs::file_size(rotated), c.existing);
  }
}

TEST(Logger, RotationsInOneSecondLoseNothing) {
  testing::TempDir dir;
  const fs::path folder = dir.path() / "logs";
  auto logger = Logger::open(folder, {"quillo"}, nullptr, [] { return at(1, 2, 3); });
  ASSERT_TRUE(logger);
  const std::string big(Logger::kMaxFileSize - 100, 'y');
  for (int i = 0; i < 5; ++i) (*logger)->write(log::Level::Info, "t", big + std::to_string(i));
  EXPECT_EQ(names_in(folder),
            (std::set<std::string>{"quillo.log", "quillo_2026-03-04_01-02-03.log", "quillo_2026-03-04_01-02-03.log.bak",
                                   "quillo_2026-03-04_01-02-03.log.bak.1", "quillo_2026-03-04_01-02-03.log.bak.2"}));
  // Every record is still somewhere.
  std::string all;
  for (const auto& name : names_in(folder)) all += read(folder / name);
  for (int i = 0; i < 5; ++i) EXPECT_NE(all.find(big + std::to_string(i) + "\n"), std::string::npos) << i;
}

TEST(Logger, SingleLargeWriteToAnEmptyFileIsNotRotated) {
  testing::TempDir dir;
  auto logger = Logger::open(dir.path(), {"quillo"}, nullptr, [] { return at(1, 2, 3); });
  (*logger)->write(log::Level::Info, "t", std::string(Logger::kMaxFileSize + 10, 'z'));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"quillo.log"});
}

TEST(Logger, UnusableFolderFails) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  auto logger = Logger::open(dir.path() / "file" / "logs", {"quillo"}, nullptr);
  ASSERT_FALSE(logger);
  EXPECT_TRUE(logger.error().starts_with("create log dir failed: ")) << logger.error();
}

}  // namespace
}  // namespace quillo::shell
