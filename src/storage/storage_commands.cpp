#include "storage/storage_commands.h"

#include "common/text.h"

namespace quillo::storage {

// Blank keys and accounts are settled here, before the application's folders and
// state are looked at.

Result<nlohmann::ordered_json> list_remembered_accounts(platform::App& app) {
  return to_json(QUILLO_TRY(load_remembered_accounts(storage_scope(app))));
}

Status upsert_remembered_account(platform::App& app, const RememberedAccountInput& record) {
  if (trim_text(record.account).empty()) return fail("account is required");
  return upsert_remembered_account(storage_scope(app), record);
}

Status delete_remembered_account(platform::App& app, std::string_view account) {
  if (trim_text(account).empty()) return {};
  return delete_remembered_account(storage_scope(app), account);
}

Result<nlohmann::ordered_json> list_auth_storage_entries(platform::App& app) {
  return to_json(QUILLO_TRY(load_app_storage_entries(storage_scope(app))));
}

Status set_auth_storage_value(platform::App& app, std::string_view key, std::string_view value) {
  if (trim_text(key).empty()) return fail("key is required");
  return set_app_storage_value(storage_scope(app), key, value);
}

Status remove_auth_storage_key(platform::App& app, std::string_view key) {
  if (trim_text(key).empty()) return {};
  return remove_app_storage_key(storage_scope(app), key);
}

Result<std::optional<std::string>> read_app_storage_value(platform::App& app, std::string_view key) {
  if (trim_text(key).empty()) return std::optional<std::string>();
  return read_app_storage_value(storage_scope(app), key);
}

}  // namespace quillo::storage
