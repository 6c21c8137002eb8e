/*
 * Wraps SQLite statements so that failures come back as results with SQLite's own message. A
 * statement is prepared, gets its parameters bound, and is then either stepped row by row or run
 * to its end. The column readers are strict: they check the storage class instead of letting
 * SQLite convert, and text must also be valid UTF-8.
 */
#include "storage/sqlite_support.h"

#include <cstdint>
#include <cstring>

namespace quillo::storage {
namespace {

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "NULL";
  }
}

}  // namespace

std::string sqlite_message(sqlite3* db) {
  // SQLite gives no handle at all when it cannot allocate one, hence the fixed text for null.
  const char* message = db ? sqlite3_errmsg(db) : nullptr;
  return message ? message : "out of memory";
}

// Returns the offset where the first bad sequence starts, not that of the byte that breaks it: for
// "a" followed by a lone 0xff it is 1.
std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    std::size_t n;
    char32_t min, c;
    if (lead < 0x80) {
      // Stored texts are mostly ASCII (keys, Base64 of sealed values): eight bytes at a time.
      for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        // The mask picks the top bit of all eight bytes; one set bit means a non-ASCII byte
        // somewhere in the word. The ASCII bytes before it are then passed singly by the line
        // after the loop.
        if (word & 0x8080808080808080u) break;
      }
      if (i < text.size() && byte(i) < 0x80) ++i;
      continue;
    }
    if ((lead & 0xe0) == 0xc0)
      n = 2, min = 0x80, c = lead & 0x1f;
    else if ((lead & 0xf0) == 0xe0)
      n = 3, min = 0x800, c = lead & 0x0f;
    else if ((lead & 0xf8) == 0xf0)
      n = 4, min = 0x10000, c = lead & 0x07;
    else
      return i;
    // A sequence cut off by the end of the text is invalid, and the check keeps the loop below
    // from reading past it.
    if (i + n > text.size()) return i;
    for (std::size_t k = 1; k < n; ++k) {
      if ((byte(i + k) & 0xc0) != 0x80) return i;
      c = (c << 6) | (byte(i + k) & 0x3f);
    }
    // Refuses overlong forms, values above U+10FFFF and surrogates. The bytes c0 80 decode to 0,
    // below the two-byte minimum of 0x80, and fail; c3 a9 gives 0xe9 and passes.
    if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return i;
    i += n;
  }
  return std::nullopt;
}

Result<Statement> Statement::prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(sqlite_message(db));
  }
  return Statement(db, stmt);
}

Status Statement::checked(int code) {
  if (code == SQLITE_OK) return {};
  return fail(sqlite_message(db_));
}

Status Statement::expect_no_parameters() const {
  // SQLite reads an unbound parameter as NULL without complaint, so a forgotten one would quietly
  // change the result.
  if (const int count = sqlite3_bind_parameter_count(stmt_); count != 0)
    return fail("the statement expects " + std::to_string(count) + " parameters, none were given");
  return {};
}

Status Statement::bind_text(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer may go away before
  // the statement is stepped.
  return checked(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind_optional_text(int index, const std::optional<std::string>& text) {
  if (!text) return checked(sqlite3_bind_null(stmt_, index));
  return bind_text(index, *text);
}

Status Statement::bind_int64(int index, int64_t value) { return checked(sqlite3_bind_int64(stmt_, index, value)); }

Result<bool> Statement::step() {
  const int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return fail(sqlite_message(db_));
}

Status Statement::run() {
  // Rows are discarded; stepping to the end is what completes the statement.
  while (QUILLO_TRY(step())) {
  }
  return {};
}

std::string Statement::column_class_error(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return "invalid column type " + std::string(storage_class_name(sqlite3_column_type(stmt_, column))) + " at index " +
         std::to_string(column) + ", name " + (name ? name : "?");
}

Result<std::string> Statement::text(int column) const { return std::string(QUILLO_TRY(text_view(column))); }

Result<std::string_view> Statement::text_view(int column) const {
  // The class is checked first because sqlite3_column_text would convert a number or blob to text.
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return fail(column_class_error(column));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The length is asked for after the text, so it belongs to the UTF-8 form. The view points into
  // SQLite's memory and ends with the next step or the statement; text() makes a copy that lasts.
  const std::string_view value(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  if (auto bad = first_invalid_utf8(value))
    return fail(column_class_error(column) + ": invalid utf-8 sequence at byte " + std::to_string(*bad));
  return value;
}

Result<std::optional<std::string>> Statement::optional_text(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::string>();
  return std::optional<std::string>(QUILLO_TRY(text(column)));
}

Result<int64_t> Statement::int64(int column) const {
  // No conversion here either: a REAL 5.0 or a TEXT "5" is an error, and so is NULL.
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return fail(column_class_error(column));
  return static_cast<int64_t>(sqlite3_column_int64(stmt_, column));
}

}  // namespace quillo::storage
