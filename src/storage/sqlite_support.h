#pragma once
// Small owners and helpers over the SQLite C interface, shared by the storage code.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillo::storage {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
// A connection that is closed when its owner lets it go.
using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;

// The library's description of the latest failure on `db`.
std::string sqlite_message(sqlite3* db);

// One prepared statement, finalized when it goes; or one borrowed from a cache of
// prepared statements, reset and its bindings cleared when it goes.
class Statement {
 public:
  // Prepares `sql`; the error is the library's description.
  static Result<Statement> prepare(sqlite3* db, std::string_view sql);
  // `stmt` stays its owner's; it must outlive the Statement.
  static Statement borrow(sqlite3* db, sqlite3_stmt* stmt) { return Statement(db, stmt, false); }

  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_), owned_(other.owned_) {
    other.stmt_ = nullptr;
  }
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement() {
    if (owned_) {
      sqlite3_finalize(stmt_);
    } else if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }

  // Fails when the statement expects parameters that the caller does not give.
  Status expect_no_parameters() const;
  Status bind_text(int index, std::string_view text);
  Status bind_optional_text(int index, const std::optional<std::string>& text);
  Status bind_int64(int index, int64_t value);
  // true for a row, false at the end.
  Result<bool> step();
  Status run();  // steps to the end, for statements without rows

  // Column readers by position; a value of another storage class, or text that is
  // not UTF-8, fails with a cause that names the class, the position and the column.
  Result<std::string> text(int column) const;
  // The same without a copy: valid until the statement steps or goes.
  Result<std::string_view> text_view(int column) const;
  Result<std::optional<std::string>> optional_text(int column) const;
  Result<int64_t> int64(int column) const;

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned = true) : db_(db), stmt_(stmt), owned_(owned) {}
  Status checked(int code);
  std::string column_class_error(int column) const;
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool owned_;
};

// Puts `lead_in` in front of a failure's text.
template <class T>
Result<T> lead(std::string_view lead_in, Result<T> result) {
  if (!result) return fail(std::string(lead_in) + result.error());
  return result;
}
inline Status lead(std::string_view lead_in, Status result) {
  if (!result) return fail(std::string(lead_in) + result.error());
  return result;
}

// Where the text is not valid UTF-8: the byte offset of the first bad sequence.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

}  // namespace quillo::storage
