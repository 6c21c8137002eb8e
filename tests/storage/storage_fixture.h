#pragma once
// Shared fixtures of the storage tests: a storage scope on a temporary app data
// folder, raw SQL on the database files, and the raw bytes that land on disk.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/os/data_protection.h"
#include "storage/storage_db.h"
#include "support/temp_dir.h"

namespace quillo::storage::test {

// A scope on "<temp>/data" (not created yet) with the user's protector there and
// a clock that the test sets.
class ScopeFixture {
 public:
  explicit ScopeFixture(std::optional<StorageProfile> profile = std::nullopt) {
    scope.app_data_dir = data_dir();
    scope.profile = std::move(profile);
    scope.protector = platform::user_data_protector(data_dir());
    scope.clock = [this] { return now_ms; };
  }
  ScopeFixture(const ScopeFixture&) = delete;
  ScopeFixture& operator=(const ScopeFixture&) = delete;

  std::filesystem::path root() const { return temp.path(); }
  std::filesystem::path data_dir() const { return temp.path() / "data"; }
  std::filesystem::path shared_db() const { return data_dir() / "remembered_accounts.sqlite3"; }
  StorageProfile profile(const std::string& id) const { return {id, data_dir() / "profiles" / id}; }

  quillo::testing::TempDir temp;
  StorageScope scope;
  int64_t now_ms = 1'000;
};

// Runs `sql` on a connection of its own (with the same busy timeout) and closes it.
inline void exec_sql(const std::filesystem::path& db_file, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(db_file.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + db_file.string());
  }
  sqlite3_busy_timeout(db, 5000);
  char* error = nullptr;
  const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (code != SQLITE_OK) throw std::runtime_error(message);
}

// The first column of the first row of `sql`, as text; "" for none.
inline std::string query_text(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string value;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    if (const auto* text = sqlite3_column_text(stmt, 0))
      value.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  return value;
}

inline std::string query_text(const std::filesystem::path& db_file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_busy_timeout(db, 5000);
  std::string value = query_text(db, sql);
  sqlite3_close(db);
  return value;
}

// The error text of a result, "" on success.
template <class R>
std::string error_of(const R& result) {
  return result ? std::string() : result.error();
}

// The value of a successful result; a failure fails the test and gives T{}.
template <class T>
T value_of(const Result<T>& result) {
  EXPECT_TRUE(result) << result.error();
  return result ? *result : T{};
}

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Everything SQLite keeps of a database on disk: the file and its write-ahead log.
inline std::string database_bytes(const std::filesystem::path& db_file) {
  return file_bytes(db_file) + file_bytes(db_file.string() + "-wal");
}

}  // namespace quillo::storage::test
