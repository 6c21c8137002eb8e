// set_auth_storage_value and list_auth_storage_entries (1,000 entries) through the
// dispatcher, against raw SQLite prepared statements on the same kind of file
// (WAL, same table, same busy timeout) in the same run.
#include <sqlite3.h>
#include <stdlib.h>

#include <future>

#include "bench_support.h"
#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"
#include "shell/commands.h"
#include "shell/instance_profile.h"

using namespace quillo;
using namespace quillo::shell;

namespace {

// Writes and lists the same entries through two stores kept under one temporary directory. main
// points the XDG variables there, builds a headless app with a registered profile, and opens
// RawStore beside it. Each run writes every key through call, then through RawStore::set, and then
// times one listing of each store. The keys repeat from run to run, so the tables stay at kEntries
// rows while the values change. A failed write or a listing of the wrong length ends the program
// with status 1.
constexpr int kEntries = 1000;
// Each run yields one sample per figure; a write sample is already the mean over kEntries writes.
constexpr int kRuns = 9;

// Sends one command and blocks until its reply arrives, so commands run strictly one after
// another. The responder refers to the promise in this frame, which is why the function must not
// return before the answer.
platform::Reply call(platform::App& app, const std::string& cmd, nlohmann::json args) {
  std::promise<platform::Reply> answered;
  app.invoke({"main", "app://localhost", cmd, std::move(args)},
             platform::Responder([&](platform::Reply reply) { answered.set_value(std::move(reply)); }));
  return answered.get_future().get();
}

// Accepts the three codes that mean success: OK from open, exec and prepare, DONE from a finished
// step, ROW from a step with data. Anything else ends the process.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The baseline: the same statements without the shell around them, values in the clear.
struct RawStore {
  // The object owns these handles and its destructor frees them, so it must not be copied.
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* select_all = nullptr;
  explicit RawStore(const std::filesystem::path& path) {
    // NOMUTEX drops SQLite's lock on the connection, which suits a store used by the main thread
    // alone.
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
          db);
    sqlite3_busy_timeout(db, 5000);
    // The table must exist before the statements below are prepared, since preparing resolves its
    // name. In WAL mode with synchronous NORMAL, a commit does not wait for a disk sync each time.
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE IF NOT EXISTS app_storage_kv "
                       "(key TEXT PRIMARY KEY NOT NULL, value TEXT "
                       "NOT NULL)",
                       nullptr, nullptr, nullptr),
          db);
    // Run 0 inserts bench_key_5; run 1 hits the primary key and replaces only the value, with
    // excluded naming the rejected new row.
    check(sqlite3_prepare_v2(
              db,
              "INSERT INTO app_storage_kv (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
              "excluded.value",
              -1, &upsert, nullptr),
          db);
    check(sqlite3_prepare_v2(db, "SELECT key, value FROM app_storage_kv", -1, &select_all, nullptr), db);
  }
  // Statements go first, because sqlite3_close refuses to close a connection that still has
  // unfinalized ones.
  ~RawStore() {
    sqlite3_finalize(upsert);
    sqlite3_finalize(select_all);
    sqlite3_close(db);
  }
  // No transaction is opened around the calls, so each one commits by itself. The reset at the end
  // is needed before the statement can be bound again.
  void set(const std::string& key, const std::string& value) {
    // TRANSIENT makes SQLite copy the text. Bindings outlive the reset, while the caller's strings
    // are temporaries.
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(upsert, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(upsert), db);
    sqlite3_reset(upsert);
  }
  nlohmann::json list() {
    nlohmann::json entries = nlohmann::json::array();
    // Column text stays valid only until the next step, so it is copied into the JSON at once. An
    // error also ends the loop, and main then sees a short list.
    while (sqlite3_step(select_all) == SQLITE_ROW)
      entries.push_back({{"key", reinterpret_cast<const char*>(sqlite3_column_text(select_all, 0))},
                         {"value", reinterpret_cast<const char*>(sqlite3_column_text(select_all, 1))}});
    sqlite3_reset(select_all);
    return entries;
  }
};

std::string key_of(int i) { return "bench_key_" + std::to_string(i); }
// The run number makes every update change the stored text: value_of(2, 7) is "value-2-7" plus 40
// letters, 49 bytes.
std::string value_of(int run, int i) {
  return "value-" + std::to_string(run) + "-" + std::to_string(i) + std::string(40, 'v');
}

}  // namespace

int main() {
  // The process id keeps benches running at the same time apart.
  const auto home = std::filesystem::temp_directory_path() / ("quillo-storage-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);

  platform::AppBuilder builder;
  builder.invoke_handler(app_invoke_handler_entry);
  auto app = std::move(*builder.build(std::make_unique<platform::headless::HeadlessBackend>(),
                                      {"奎洛", "1.4.3", "com.vellik.quillo.desktop"}, {}));
  shell::register_instance_profile(*app, allocate_instance_profile(*app).value());
  RawStore raw(home / "raw.sqlite3");

  std::vector<double> shell_set, raw_set, shell_list, raw_list;
  for (int run = 0; run < kRuns; ++run) {
    auto start = bench::Clock::now();
    for (int i = 0; i < kEntries; ++i) {
      // The nested braces become a JSON object, because each inner list is a pair that starts with
      // a string.
      auto reply = call(*app, "set_auth_storage_value", {{"key", key_of(i)}, {"value", value_of(run, i)}});
      if (!reply.ok) {
        std::fprintf(stderr, "set failed: %s\n", reply.error.c_str());
        return 1;
      }
    }
    // Milliseconds per batch become microseconds per write: 50 ms for 1,000 writes gives 50.
    shell_set.push_back(bench::ms_since(start) * 1000 / kEntries);
    start = bench::Clock::now();
    for (int i = 0; i < kEntries; ++i) raw.set(key_of(i), value_of(run, i));
    raw_set.push_back(bench::ms_since(start) * 1000 / kEntries);

    start = bench::Clock::now();
    auto listed = call(*app, "list_auth_storage_entries", nlohmann::json::object());
    shell_list.push_back(bench::ms_since(start));
    // The sample is taken before this check, so the check costs no measured time.
    if (!listed.ok || listed.value.size() != kEntries) {
      std::fprintf(stderr, "list failed\n");
      return 1;
    }
    start = bench::Clock::now();
    if (raw.list().size() != kEntries) return 1;
    raw_list.push_back(bench::ms_since(start));
  }
  const auto s_set = bench::stats_of(shell_set), r_set = bench::stats_of(raw_set);
  const auto s_list = bench::stats_of(shell_list), r_list = bench::stats_of(raw_list);
  std::printf("set_auth_storage_value: dispatcher %.1f us/op (median of %d x %d), raw SQLite %.1f us/op, ratio %.2f\n",
              s_set.median, kRuns, kEntries, r_set.median, s_set.median / r_set.median);
  std::printf("list_auth_storage_entries (%d entries): dispatcher %.2f ms, raw SQLite %.2f ms, ratio %.2f\n", kEntries,
              s_list.median, r_list.median, s_list.median / r_list.median);
  bench::summary("set_auth_storage_value (us/op)", bench::format("%.1f", s_set.median),
                 bench::format("%.1f", r_set.median), s_set.median / r_set.median);
  bench::summary("list_auth_storage_entries 1000 (ms)", bench::format("%.2f", s_list.median),
                 bench::format("%.2f", r_list.median), s_list.median / r_list.median);
  std::filesystem::remove_all(home);
  return 0;
}
