#pragma once
// The storage database files, their connections and the protection of the two
// secret columns. Remembered accounts get a fresh connection per operation; the
// key/value store shares one process-wide connection behind a lock.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/result.h"
#include "platform/core/app.h"
#include "platform/os/data_protection.h"
#include "storage/sqlite_support.h"

namespace quillo::storage {

inline constexpr std::string_view kRememberedAccountsFile = "remembered_accounts.sqlite3";
inline constexpr std::string_view kAppStorageFile = "app_storage.sqlite3";

inline constexpr std::string_view kCreateRememberedAccountsTable =
    "CREATE TABLE IF NOT EXISTS remembered_accounts (\n"
    "        account TEXT PRIMARY KEY NOT NULL,\n"
    "        password TEXT NOT NULL,\n"
    "        uid TEXT,\n"
    "        avatar TEXT,\n"
    "        name TEXT,\n"
    "        updated_at_ms INTEGER NOT NULL\n"
    "      );";
inline constexpr std::string_view kCreateAppStorageTable =
    "CREATE TABLE IF NOT EXISTS app_storage_kv (\n"
    "        key TEXT PRIMARY KEY NOT NULL,\n"
    "        value TEXT NOT NULL\n"
    "      );";
inline constexpr std::string_view kConnectionPragmas =
    "PRAGMA journal_mode = WAL;\n"
    "         PRAGMA synchronous = NORMAL;";

// Read-write, create, URI names, no per-connection mutex (0x8046).
inline constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
inline constexpr int kBusyTimeoutMs = 5000;

// Milliseconds since the UNIX epoch; 0 when the clock reads earlier.
int64_t unix_time_ms();

// The instance profile whose key/value store is used. The shell registers it as
// managed state once it has claimed the profile; "default" uses the shared file.
struct StorageProfile {
  std::string id;
  std::optional<std::filesystem::path> profile_dir;
};

// What storage needs of the running application. The App overloads fill it in;
// tests build it with their own folders, profile, protector and clock.
struct StorageScope {
  // The app data folder, or the framework's text of why it could not be resolved.
  Result<std::filesystem::path> app_data_dir = fail("app data folder not set");
  // The registered instance profile; none before one is registered.
  std::optional<StorageProfile> profile;
  // Protects the secret columns; needed by writers and by readers of protected values.
  std::shared_ptr<platform::DataProtector> protector;
  std::function<int64_t()> clock = unix_time_ms;
};

// The app data folder from the application's identifier, the current profile and
// the user's protector for that folder.
StorageScope storage_scope(platform::App& app);

Status configure_sqlite_connection(sqlite3* db);

// The shared file's path; creates the app data folder when missing.
Result<std::filesystem::path> remembered_accounts_db_path(const StorageScope& scope);
Result<std::filesystem::path> remembered_accounts_db_path(platform::App& app);
// A new connection on the shared file, with table `remembered_accounts` in place.
Result<SqliteConnection> open_remembered_accounts_db(const StorageScope& scope);
Result<SqliteConnection> open_remembered_accounts_db(platform::App& app);

// The current profile's key/value database path; creates its folder when missing.
Result<std::filesystem::path> app_storage_db_path(const StorageScope& scope);

// The statements a connection has prepared, by their text (literals of the code),
// finalized before the connection closes.
class PreparedStatements {
 public:
  PreparedStatements() = default;
  PreparedStatements(const PreparedStatements&) = delete;
  PreparedStatements& operator=(const PreparedStatements&) = delete;
  ~PreparedStatements() { clear(); }
  // The statement for `sql` on `db`, prepared on first use.
  Result<Statement> get(sqlite3* db, std::string_view sql);
  void clear();

 private:
  std::map<std::string_view, sqlite3_stmt*> statements_;
};

// The values this process sealed or opened, by key, with the stored text each came
// from: a listing opens only what another writer stored since (a stored text that
// differs). Kept for one protector; they are the page's own store, which it holds
// in the clear anyway.
struct OpenedValues {
  struct Opened {
    std::string stored;
    std::string clear;
    std::uint64_t listing = 0;  // the latest listing that saw the key, or the one before its write
  };
  // Looked up by a row's text as SQLite holds it, without a copy.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::shared_ptr<platform::DataProtector> protector;  // held, so no other one can take its address
  std::uint64_t listing = 0;
  std::unordered_map<std::string, Opened, TextHash, std::equal_to<>> by_key;
  // Forgets every value when the protector changes.
  void use(const std::shared_ptr<platform::DataProtector>& current) {
    if (protector != current) *this = {current, 0, {}};
  }
};

// The process-wide key/value connection. Path and connection are set together or
// not at all; the statements and opened values belong to that connection.
struct StorageConnectionCache {
  std::optional<std::filesystem::path> db_path;
  SqliteConnection db_connection;
  PreparedStatements statements;  // declared after the connection: finalized first
  OpenedValues opened;
};

// Holding it is holding the cache's lock.
class StorageConnectionGuard {
 public:
  StorageConnectionGuard(std::unique_lock<std::mutex> lock, StorageConnectionCache& cache)
      : lock_(std::move(lock)), cache_(&cache) {}
  StorageConnectionCache& operator*() const { return *cache_; }
  StorageConnectionCache* operator->() const { return cache_; }
  // The cached connection; an empty cache under a guard is a broken invariant and stops the process.
  sqlite3* connection() const;
  // A statement of the cached connection, prepared once; use it while holding the guard.
  Result<Statement> statement(std::string_view sql) const { return cache_->statements.get(connection(), sql); }

 private:
  std::unique_lock<std::mutex> lock_;
  StorageConnectionCache* cache_;
};

// Chooses the current profile's database, then hands out the cache locked, opened
// (or reopened when the path changed) on it. A failed reopen keeps the old connection.
Result<StorageConnectionGuard> app_storage_connection(const StorageScope& scope);
Result<StorageConnectionGuard> app_storage_connection(platform::App& app);

// The secret columns (`password`, `value`) hold what these give and take.
Result<std::string> protect_stored_value(const StorageScope& scope, std::string_view clear);
Result<std::string> unprotect_stored_value(const StorageScope& scope, std::string_view stored);

// Unseals the secret column of a listing row by row. A key that cannot be read fails
// the listing: leaving every sealed value out would show the user signed out while
// every write fails. A single value that does not unseal (another key's, damaged) is
// left out with a warning, so the next write of its row heals it; values lost with a
// key file that was missing, and made anew, are counted into one line by `finish`.
class ListingUnsealer {
 public:
  // Fails when the key is there but cannot be read.
  static Result<ListingUnsealer> start(const StorageScope& scope, std::string table);
  // The clear value, or none for a value left out; `row` names it in the warning.
  Result<std::optional<std::string>> unseal(std::string_view stored, std::string_view row);
  void finish() const;

 private:
  ListingUnsealer(const StorageScope& scope, std::string table) : scope_(&scope), table_(std::move(table)) {}
  const StorageScope* scope_;
  std::string table_;
  std::size_t lost_ = 0;
};

}  // namespace quillo::storage
