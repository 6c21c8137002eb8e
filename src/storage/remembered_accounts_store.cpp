/*
 * Lists, saves and deletes remembered accounts, with the password sealed in the table and clear in
 * the records. Each operation opens its own connection, prepares one statement on it and lets both
 * go on return. Saving seals the password before binding it; listing reads the plain columns first
 * and then unseals the password of each row. Errors carry a prefix that tells which stage failed.
 */
#include "storage/remembered_accounts_store.h"

#include "common/text.h"

namespace quillo::storage {
namespace {

// The limit applies before any password is unsealed, so a skipped row is not replaced by an older
// one: if 2 of the 20 newest cannot be opened, the list has 18.
constexpr std::string_view kSelectNewest =
    "SELECT account, password, uid, avatar, name, updated_at_ms\n"
    "       FROM remembered_accounts\n"
    "       ORDER BY updated_at_ms DESC\n"
    "       LIMIT 20";
// On a conflict every other column takes the new value, nulls included: saving an account without
// a uid clears the uid stored earlier.
constexpr std::string_view kUpsertAccount =
    "INSERT INTO remembered_accounts (account, password, uid, avatar, name, updated_at_ms)\n"
    "       VALUES (?1, ?2, ?3, ?4, ?5, ?6)\n"
    "       ON CONFLICT(account) DO UPDATE SET\n"
    "         password = excluded.password,\n"
    "         uid = excluded.uid,\n"
    "         avatar = excluded.avatar,\n"
    "         name = excluded.name,\n"
    "         updated_at_ms = excluded.updated_at_ms";
constexpr std::string_view kDeleteAccount = "DELETE FROM remembered_accounts WHERE account = ?1";

nlohmann::ordered_json optional_json(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

// Column numbers follow the order in kSelectNewest, so the two must change together. The returned
// record has an empty password until the caller fills it.
Result<RememberedAccountRecord> read_record(const Statement& row) {
  RememberedAccountRecord record;
  record.account = QUILLO_TRY(row.text(0));
  QUILLO_TRY(row.text(1));  // the password column must hold text; it is unsealed by the caller
  record.uid = QUILLO_TRY(row.optional_text(2));
  record.avatar = QUILLO_TRY(row.optional_text(3));
  record.name = QUILLO_TRY(row.optional_text(4));
  record.updated_at_ms = QUILLO_TRY(row.int64(5));
  return record;
}

}  // namespace

// The password goes into the JSON as clear text, so the result should not end up in logs.
nlohmann::ordered_json to_json(const RememberedAccountRecord& record) {
  return {{"account", record.account},          {"password", record.password},
          {"uid", optional_json(record.uid)},   {"avatar", optional_json(record.avatar)},
          {"name", optional_json(record.name)}, {"updated_at_ms", record.updated_at_ms}};
}

nlohmann::ordered_json to_json(const std::vector<RememberedAccountRecord>& records) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& record : records) list.push_back(to_json(record));
  return list;
}

Result<std::vector<RememberedAccountRecord>> load_remembered_accounts(const StorageScope& scope) {
  // Declared before the statement, so that the statement is destroyed first and the connection
  // after it.
  const SqliteConnection db = QUILLO_TRY(open_remembered_accounts_db(scope));
  auto query = QUILLO_TRY(lead("prepare query failed: ", Statement::prepare(db.get(), kSelectNewest)));
  QUILLO_TRY_STATUS(lead("query rows failed: ", query.expect_no_parameters()));
  ListingUnsealer unsealer = QUILLO_TRY(ListingUnsealer::start(scope, "remembered_accounts"));
  std::vector<RememberedAccountRecord> records;
  while (QUILLO_TRY(lead("map row failed: ", query.step()))) {
    RememberedAccountRecord record = QUILLO_TRY(lead("map row failed: ", read_record(query)));
    const std::string stored_password = QUILLO_TRY(lead("map row failed: ", query.text(1)));
    auto password =
        QUILLO_TRY(unsealer.unseal(stored_password, "a remembered account whose password cannot be unsealed"));
    // An empty optional skips this account and goes on, whereas an error from unseal ends the
    // whole listing through QUILLO_TRY.
    if (!password) continue;
    record.password = std::move(*password);
    records.push_back(std::move(record));
  }
  // Reached only after the last row; an error on the way returns without it.
  unsealer.finish();
  return records;
}

Status upsert_remembered_account(const StorageScope& scope, const RememberedAccountInput& input) {
  // Only the account is trimmed, since it is the key of the row; password, uid, avatar and name
  // are stored as given.
  const std::string_view account = trim_text(input.account);
  if (account.empty()) return fail("account is required");
  const SqliteConnection db = QUILLO_TRY(open_remembered_accounts_db(scope));
  const int64_t updated_at_ms = scope.clock();
  const std::string sealed = QUILLO_TRY(protect_stored_value(scope, input.password));
  // The bind numbers below match ?1 to ?6 in kUpsertAccount.
  auto statement = QUILLO_TRY(lead("upsert failed: ", Statement::prepare(db.get(), kUpsertAccount)));
  QUILLO_TRY_STATUS(lead("upsert failed: ", statement.bind_text(1, account)));
  QUILLO_TRY_STATUS(lead("upsert failed: ", statement.bind_text(2, sealed)));
  QUILLO_TRY_STATUS(lead("upsert failed: ", statement.bind_optional_text(3, input.uid)));
  QUILLO_TRY_STATUS(lead("upsert failed: ", statement.bind_optional_text(4, input.avatar)));
  QUILLO_TRY_STATUS(lead("upsert failed: ", statement.bind_optional_text(5, input.name)));
  QUILLO_TRY_STATUS(lead("upsert failed: ", statement.bind_int64(6, updated_at_ms)));
  return lead("upsert failed: ", statement.run());
}

Status delete_remembered_account(const StorageScope& scope, std::string_view account) {
  const std::string_view trimmed = trim_text(account);
  if (trimmed.empty()) return {};
  const SqliteConnection db = QUILLO_TRY(open_remembered_accounts_db(scope));
  auto statement = QUILLO_TRY(lead("delete failed: ", Statement::prepare(db.get(), kDeleteAccount)));
  QUILLO_TRY_STATUS(lead("delete failed: ", statement.bind_text(1, trimmed)));
  // Deleting an account that has no row succeeds as well, as the statement then just matches
  // nothing.
  return lead("delete failed: ", statement.run());
}

}  // namespace quillo::storage
