/*
 * Opens the SQLite files of the storage code, keeps the shared key/value connection and seals or
 * unseals secret values. A scope gathers folder, profile and protector; a path is chosen from it,
 * the folder is made, and the file is opened, configured and given its table. Account connections
 * belong to their caller, while the key/value connection sits in one process-wide cache that is
 * reached through a guard holding its mutex. The cache is replaced when the scope names another
 * path, and its statements and opened values go with the old connection.
 */
#include "storage/storage_db.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/log.h"
#include "platform/os/known_folders.h"

namespace quillo::storage {
namespace {

// Breaks the build if the combined open flags ever change from this value.
static_assert(kOpenFlags == 0x8046);

// Runs one or more statements without parameters and drops any rows. The copy is needed because
// sqlite3_exec reads up to a NUL, which a string_view does not promise.
Status exec(sqlite3* db, std::string_view sql) {
  const std::string text(sql);
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return fail(sqlite_message(db));
  return {};
}

// SQLite takes the path as UTF-8 text without NUL characters.
Result<std::string> sqlite_path_text(const std::filesystem::path& path) {
  // An embedded NUL would cut the path short at c_str(), and a different file would be opened.
  const std::string& text = path.native();
  if (text.find('\0') != std::string::npos) return fail("the path holds a NUL character");
  if (first_invalid_utf8(text)) return fail("the path is not valid UTF-8 text");
  return text;
}

// SQLite makes a new database 0644 less the umask, and its -wal and -shm files with
// the database's mode: made here first, 0600, other users of the machine cannot read
// the accounts. A failure shows up in SQLite's own open.
void create_private_file(const std::string& path) {
  // O_EXCL makes this a no-op for a file that exists: its content and mode stay as they are, and
  // the failed call is ignored.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

// Opens `path`, configures the connection and creates `create_sql`'s table.
Result<SqliteConnection> open_with_table(const std::filesystem::path& path, const std::string& open_lead,
                                         std::string_view create_sql, const std::string& create_lead) {
  auto text = sqlite_path_text(path);
  if (!text) return fail(open_lead + text.error());
  create_private_file(*text);
  sqlite3* raw = nullptr;
  const int code = sqlite3_open_v2(text->c_str(), &raw, kOpenFlags, nullptr);
  // Ownership is taken before the code is checked, because SQLite usually hands back a handle even
  // when the open fails. It must be closed, and the error text is read from it first.
  SqliteConnection db(raw);
  if (code != SQLITE_OK) return fail(open_lead + sqlite_message(raw));
  // The connection is configured before the table is created, so that the first write already has
  // the busy timeout and the journal mode.
  QUILLO_TRY_STATUS(configure_sqlite_connection(db.get()));
  if (auto created = exec(db.get(), create_sql); !created) return fail(create_lead + created.error());
  return db;
}

Result<std::filesystem::path> ensure_app_data_dir(const StorageScope& scope) {
  if (!scope.app_data_dir) return fail("resolve app_data_dir failed: " + scope.app_data_dir.error());
  if (auto made = platform::ensure_dir(*scope.app_data_dir); !made)
    return fail("create app_data_dir failed: " + made.error());
  return *scope.app_data_dir;
}

// Equal as paths: component by component, so doubled or trailing separators do not count.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Only empty components are skipped: "/data/q/" yields "/", "data", "q" and "", and so equals
  // "/data/q". Links and "." are not resolved; two spellings of one folder then count as
  // different, which costs a reopen.
  auto ai = a.begin(), bi = b.begin();
  const auto skip_empty = [](auto& it, const auto& end) {
    while (it != end && it->empty()) ++it;
  };
  for (;;) {
    skip_empty(ai, a.end());
    skip_empty(bi, b.end());
    // Both must end together, otherwise a folder would equal a path inside it.
    if (ai == a.end() || bi == b.end()) return ai == a.end() && bi == b.end();
    if (*ai != *bi) return false;
    ++ai, ++bi;
  }
}

// app_storage_db_path's answer without making any folder; nothing where that
// one would fail.
std::optional<std::filesystem::path> planned_app_storage_db_path(const StorageScope& scope) {
  // The choice of file must stay in step with app_storage_db_path, or the quick check in
  // app_storage_connection compares against the wrong path.
  if (!scope.app_data_dir) return std::nullopt;
  const auto& profile = scope.profile;
  if (!profile || profile->id == "default" || !profile->profile_dir)
    return *scope.app_data_dir / kRememberedAccountsFile;
  return *profile->profile_dir / kAppStorageFile;
}

StorageConnectionCache& connection_cache() {
  // Built on the first call, which the language makes thread-safe; the content is guarded by
  // connection_cache_mutex.
  static StorageConnectionCache cache;
  return cache;
}

std::mutex& connection_cache_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

int64_t unix_time_ms() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<int64_t>(ms);
}

StorageScope storage_scope(platform::App& app) {
  StorageScope scope;
  scope.app_data_dir = platform::app_data_dir(app.info().identifier);
  // Before a profile is registered the scope has none, and the key/value store then uses the
  // shared file.
  if (app.has_state<StorageProfile>()) scope.profile = app.state<StorageProfile>();
  // Without a folder the protector stays null, and sealing or unsealing reports that no protection
  // is available.
  if (scope.app_data_dir) scope.protector = platform::user_data_protector(*scope.app_data_dir);
  return scope;
}

Status configure_sqlite_connection(sqlite3* db) {
  if (sqlite3_busy_timeout(db, kBusyTimeoutMs) != SQLITE_OK)
    return fail("configure sqlite busy timeout failed: " + sqlite_message(db));
  if (auto done = exec(db, kConnectionPragmas); !done) return fail("configure sqlite pragmas failed: " + done.error());
  return {};
}

Result<std::filesystem::path> remembered_accounts_db_path(const StorageScope& scope) {
  return QUILLO_TRY(ensure_app_data_dir(scope)) / kRememberedAccountsFile;
}

Result<std::filesystem::path> remembered_accounts_db_path(platform::App& app) {
  return remembered_accounts_db_path(storage_scope(app));
}

Result<SqliteConnection> open_remembered_accounts_db(const StorageScope& scope) {
  const auto path = QUILLO_TRY(remembered_accounts_db_path(scope));
  return open_with_table(path, "open sqlite failed: ", kCreateRememberedAccountsTable,
                         "create remembered table failed: ");
}

Result<SqliteConnection> open_remembered_accounts_db(platform::App& app) {
  return open_remembered_accounts_db(storage_scope(app));
}

Result<std::filesystem::path> app_storage_db_path(const StorageScope& scope) {
  const auto& profile = scope.profile;
  // Here the key/value table lives in the same file as the remembered accounts, each opener
  // creating only its own table.
  if (!profile || profile->id == "default" || !profile->profile_dir) return remembered_accounts_db_path(scope);
  if (auto made = platform::ensure_dir(*profile->profile_dir); !made)
    return fail("create profile storage dir failed: " + made.error());
  return *profile->profile_dir / kAppStorageFile;
}

Result<Statement> PreparedStatements::get(sqlite3* db, std::string_view sql) {
  // A new text gets a null entry that prepare fills in place. The map keeps the view and not a
  // copy, so the text must outlive the entry.
  auto& stmt = statements_[sql];
  if (!stmt && sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                  nullptr) != SQLITE_OK) {
    // After a failed prepare the handle is null and finalizing it does nothing. The entry is
    // erased so that no null statement stays behind.
    sqlite3_finalize(stmt);
    statements_.erase(sql);
    return fail(sqlite_message(db));
  }
  // Two live Statements for the same text would share one handle, and the first to go would reset
  // it under the other.
  return Statement::borrow(db, stmt);
}

void PreparedStatements::clear() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
}

sqlite3* StorageConnectionGuard::connection() const {
  if (!cache_->db_connection) {
    std::fputs("storage connection is initialized before use\n", stderr);
    std::abort();
  }
  return cache_->db_connection.get();
}

Result<StorageConnectionGuard> app_storage_connection(const StorageScope& scope) {
  // The usual case: the open connection is on the path the scope names, whose
  // folders exist already, and no file-system call is needed. Only a free lock is
  // taken here: a call that has to make folders never waits for the lock first.
  if (const auto planned = planned_app_storage_db_path(scope)) {
    // The lock is released at the end of this block when the path does not match. It has to be,
    // since the same mutex is locked again below and is not recursive.
    if (std::unique_lock lock{connection_cache_mutex(), std::try_to_lock}; lock.owns_lock()) {
      StorageConnectionGuard guard{std::move(lock), connection_cache()};
      if (guard->db_connection && guard->db_path && same_path(*guard->db_path, *planned)) return guard;
    }
  }
  // The path is chosen, and its folder made, before the lock is taken.
  auto path = QUILLO_TRY(app_storage_db_path(scope));
  StorageConnectionGuard guard{std::unique_lock{connection_cache_mutex()}, connection_cache()};
  // Checked again, because another thread may have opened this path while this one made folders or
  // waited.
  if (guard->db_connection && guard->db_path && same_path(*guard->db_path, path)) return guard;

  // An open that fails returns from here with the cache untouched.
  auto fresh = QUILLO_TRY(
      open_with_table(path, "open storage sqlite failed: ", kCreateAppStorageTable, "create storage table failed: "));
  // The old connection goes only once the new one is ready, its statements before it.
  guard->statements.clear();
  // The opened values came from the old file and would be wrong for the new one.
  guard->opened = {};
  guard->db_connection.reset();
  guard->db_connection = std::move(fresh);
  guard->db_path = std::move(path);
  return guard;
}

Result<StorageConnectionGuard> app_storage_connection(platform::App& app) {
  return app_storage_connection(storage_scope(app));
}

Result<std::string> protect_stored_value(const StorageScope& scope, std::string_view clear) {
  if (!scope.protector) return fail("protect stored value failed: no data protection is available");
  auto sealed = scope.protector->protect(clear);
  if (!sealed) return fail("protect stored value failed: " + sealed.error());
  return sealed;
}

Result<std::string> unprotect_stored_value(const StorageScope& scope, std::string_view stored) {
  if (!scope.protector) return fail("unprotect stored value failed: no data protection is available");
  auto clear = scope.protector->unprotect(stored);
  if (!clear) return fail("unprotect stored value failed: " + clear.error());
  return clear;
}

Result<ListingUnsealer> ListingUnsealer::start(const StorageScope& scope, std::string table) {
  if (!scope.protector) return fail("unprotect stored value failed: no data protection is available");
  // Only the failure matters here: an unreadable key stops the listing before its first row.
  QUILLO_TRY(scope.protector->key_state());
  // The unsealer keeps a pointer to `scope`, which must outlive it.
  return ListingUnsealer(scope, std::move(table));
}

Result<std::optional<std::string>> ListingUnsealer::unseal(std::string_view stored, std::string_view row) {
  auto clear = unprotect_stored_value(*scope_, stored);
  if (clear) return std::optional<std::string>(std::move(*clear));
  // The key's state is asked only after a value has failed, and decides whether the listing fails
  // or just this row is left out.
  switch (QUILLO_TRY(scope_->protector->key_state())) {
    case platform::KeyState::Absent:  // no key could be made: no sealed value would unseal
      return fail(clear.error());
    case platform::KeyState::Made:
      // Counted and not logged, so a lost key gives one line and not one per row.
      ++lost_;
      break;
    case platform::KeyState::Loaded:
      log::warn("app_lib::storage", "skipped " + std::string(row) + ": " + clear.error());
      break;
  }
  return std::optional<std::string>();
}

void ListingUnsealer::finish() const {
  // The count is logged only here, so a caller must call this after the last row.
  if (lost_ == 0) return;
  log::warn("app_lib::storage",
            "the data protection key file was missing and a new key was made: " + std::to_string(lost_) +
                " values of " + table_ + " sealed under the lost key were left out");
}

}  // namespace quillo::storage
