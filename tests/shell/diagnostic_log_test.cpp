// The page's debug records and the never-rotated media diagnostics file.
#include "shell/diagnostic_log.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/log.h"
#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"
#include "platform/os/known_folders.h"
#include "support/temp_dir.h"

namespace quillo::shell {
namespace {

using quillo::testing::ScopedEnv;

namespace fs = std::filesystem;
using quillo::testing::TempDir;
using std::chrono::milliseconds;
using std::chrono::system_clock;

using testing::kAppIdentifier;

// Binary mode keeps the bytes as they were written. A file that can't be opened gives an empty
// string, which then fails the callers' line counts.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A closing newline adds no empty last line, so "a\n" gives one line, and "a" gives the same. A
// missing final newline therefore goes unnoticed here and needs a look at the raw text.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Cuts off to whole milliseconds, the unit of the stamps in the log file, so the values can be
// compared directly.
uint64_t now_millis() {
  return std::chrono::duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Holds its own strings because the sink receives views, which need not stay valid after the call.
struct Record {
  log::Level level;
  std::string target;
  std::string message;
};

TEST(DiagnosticLog, FrontendDebugWritesOneInfoRecordUnderAppLib) {
  std::vector<Record> records;
  // The sink refers to the local `records`, so it has to be removed before the test returns.
  log::set_sink([&](log::Level level, std::string_view target, std::string_view message) {
    records.push_back({level, std::string(target), std::string(message)});
  });
  // An empty message still produces a record, and one with a line break stays a single record with
  // its text unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"hello", "[tovel-k][frontend-debug] hello"},
      {"", "[tovel-k][frontend-debug] "},
      {"{\"a\":1}\n第二行", "[tovel-k][frontend-debug] {\"a\":1}\n第二行"},
  };
  for (const auto& [message, expected] : cases) {
    // Cleared for each case, so the size check counts the records of this one call.
    records.clear();
    frontend_debug_log(message);
    ASSERT_EQ(records.size(), 1u) << message;
    EXPECT_EQ(records[0].level, log::Level::Info);
    EXPECT_EQ(records[0].target, "app_lib");
    EXPECT_EQ(records[0].message, expected);
  }
  log::set_sink(nullptr);
  // With no sink set the call has nothing to deliver to; the test merely requires that it returns
  // normally.
  frontend_debug_log("dropped without a logger");
}

TEST(MediaDiagnosticLog, LineFormat) {
  // A default time point is the clock's epoch, so the offsets below are the very numbers expected
  // in brackets.
  const system_clock::time_point epoch{};
  struct Case {
    system_clock::time_point time;
    std::string message;
    std::string expected;
  };
  // The stamp is the count of milliseconds since the epoch, and earlier times are clamped: 5 ms
  // before it gives [0], not a negative number. An empty message keeps the space after the
  // bracket.
  const Case cases[] = {
      {epoch + milliseconds(1700000000123), "{\"scope\":\"camera\"}", "[1700000000123] {\"scope\":\"camera\"}\n"},
      {epoch + milliseconds(42), "", "[42] \n"},
      {epoch + milliseconds(7), "a\nb\r\n", "[7] a\nb\r\n\n"},  // not escaped
      {epoch, "m", "[0] m\n"},
      {epoch - milliseconds(5), "before the epoch", "[0] before the epoch\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(media_diagnostic_line(c.time, c.message), c.expected);
}

TEST(MediaDiagnosticLog, CreatesTheFolderAndAppends) {
  TempDir dir;
  // Neither "cache" nor "logs" exists yet, so the first append has to create both levels.
  const fs::path logs = dir.path() / "cache" / "logs";
  const fs::path file = logs / "quillo-media-diagnostics.log";
  // The two clock readings enclose both appends, so each stamp must lie between them, limits
  // included.
  const uint64_t before = now_millis();
  ASSERT_TRUE(append_media_diagnostic_line(logs, "first"));
  ASSERT_TRUE(append_media_diagnostic_line(logs, ""));
  const uint64_t after = now_millis();

  const auto lines = lines_of(read_file(file));
  ASSERT_EQ(lines.size(), 2u);
  // The first group is the stamp and the second the message, which may be empty.
  const std::regex format(R"(\[(\d+)\] (.*))");
  const std::string expected_messages[] = {"first", ""};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, format)) << lines[i];
    const uint64_t millis = std::stoull(match[1]);
    EXPECT_GE(millis, before);
    EXPECT_LE(millis, after);
    EXPECT_EQ(match[2], expected_messages[i]);
  }
  // Checks the raw text because lines_of() would hide a missing newline after the last, empty
  // message.
  EXPECT_TRUE(read_file(file).ends_with("] \n"));
}

TEST(MediaDiagnosticLog, DeletedFolderIsCreatedAgain) {
  TempDir dir;
  const fs::path logs = dir.path() / "logs";
  ASSERT_TRUE(append_media_diagnostic_line(logs, "old"));
  // Removes the folder between two calls, so the second append can't depend on a folder or an open
  // file left over from the first.
  fs::remove_all(logs);
  ASSERT_TRUE(append_media_diagnostic_line(logs, "new"));
  const auto lines = lines_of(read_file(logs / "quillo-media-diagnostics.log"));
  // A single line shows that the file was started afresh and "old" went with the folder.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("] new")) << lines[0];
}

TEST(MediaDiagnosticLog, ConcurrentWritersLeaveWholeLines) {
  TempDir dir;
  constexpr int kWriters = 8;
  constexpr int kLinesEach = 200;
  // Lines of more than 3000 characters make it likely that writes would interleave if appends
  // weren't kept apart.
  const std::string padding(3000, 'x');  // well past any small-write atomicity
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      // `w` is copied because the loop changes it while threads run; the other locals are shared
      // by reference and live until the joins. Writer 3 at step 17 sends "3-17" followed by the
      // padding.
      for (int i = 0; i < kLinesEach; ++i)
        EXPECT_TRUE(append_media_diagnostic_line(dir.path(), std::to_string(w) + "-" + std::to_string(i) + padding));
    });
  // Reading starts after all writers have finished, so no line can be half written by then.
  for (auto& writer : writers) writer.join();

  // A line with another one mixed into it breaks this pattern. `x*` accepts any number of x, so a
  // shortened line needs the length check below.
  const std::regex format(R"(\[\d+\] (\d+)-(\d+)(x*))");
  std::set<std::pair<int, int>> seen;
  for (const auto& line : lines_of(read_file(dir.path() / "quillo-media-diagnostics.log"))) {
    std::smatch match;
    // The failure text is cut to 80 characters, enough to show the stamp and the numbers without
    // the padding.
    ASSERT_TRUE(std::regex_match(line, match, format)) << line.substr(0, 80);
    ASSERT_EQ(match[3].length(), static_cast<long>(padding.size()));
    // emplace() reports false for a pair already in the set, which would mean a line was written
    // twice.
    EXPECT_TRUE(seen.emplace(std::stoi(match[1]), std::stoi(match[2])).second);
  }
  // 8 writers with 200 lines give 1600 different pairs; fewer would mean lines were lost.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * kLinesEach));
}

TEST(MediaDiagnosticLog, FailuresAnswerTheOsTextUnchanged) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& logs)> prepare;
    std::vector<int> errors;  // the failing step's errno (create_directories may report either)
  };
  // The cases fail one step later each time: creating the folder, opening the file, writing to it.
  const Case cases[] = {
      {"log folder is a file", [](const fs::path& logs) { std::ofstream(logs.string()); }, {EEXIST, ENOTDIR}},
      {"log file is a folder",
       [](const fs::path& logs) { fs::create_directories(logs / "quillo-media-diagnostics.log"); },
       {EISDIR}},
      {"write fails",
       [](const fs::path& logs) {
         fs::create_directories(logs);
         // On Linux /dev/full can be opened for writing, but writes to it fail with "no space
         // left", so the failure comes from the write and not from the open.
         fs::create_symlink("/dev/full", logs / "quillo-media-diagnostics.log");
       },
       {ENOSPC}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path logs = dir.path() / "logs";
    c.prepare(logs);
    const Status status = append_media_diagnostic_line(logs, "m");
    ASSERT_FALSE(status) << c.name;
    std::set<std::string> texts;
    // The allowed numbers are turned into the system's own texts, and the error must equal one of
    // them, with no prefix added.
    for (int error : c.errors) texts.insert(std::system_category().message(error));
    EXPECT_TRUE(texts.contains(status.error())) << c.name << ": " << status.error();
  }
}

TEST(MediaDiagnosticLog, UsesTheAppLogFolder) {
  TempDir dir;
  // The cache folder is pointed at the temporary one, so the expected path is that folder, the app
  // identifier, then "logs".
  ScopedEnv cache_home("XDG_CACHE_HOME", dir.path().c_str());
  EXPECT_EQ(platform::app_log_dir(kAppIdentifier), dir.path() / kAppIdentifier / "logs");
  ASSERT_TRUE(media_diagnostic_log(*testing::make_bare_app(), "from the page"));
  const auto lines = lines_of(read_file(dir.path() / kAppIdentifier / "logs" / "quillo-media-diagnostics.log"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("] from the page")) << lines[0];
}

TEST(MediaDiagnosticLog, UnresolvableLogFolder) {
  ScopedEnv home("HOME", nullptr);
  ScopedEnv cache_home("XDG_CACHE_HOME", nullptr);
  // With no folder to be found, the command must return the lookup's error as it stands.
  const Status status = media_diagnostic_log(*testing::make_bare_app(), "m");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "cannot resolve XDG_CACHE_HOME: HOME is not set");
}

}  // namespace
}  // namespace quillo::shell
