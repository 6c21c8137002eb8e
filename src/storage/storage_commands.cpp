/*
 * Checks the arguments of the storage commands and passes the work on to the account store and the
 * key/value store. The command table names a body for a command; the body unpacks the request's
 * arguments, calls the public function for that command and, for a write, turns the bare status
 * into a JSON answer. The public functions build a new scope from the application on each call
 * that gets past the blank check, so a profile registered between two calls counts for the second.
 */
#include "storage/storage_commands.h"

#include "common/text.h"
#include "platform/core/command_args.h"

namespace quillo::storage {

// Blank keys and accounts are settled here, before the application's folders and
// state are looked at.

Result<nlohmann::ordered_json> list_remembered_accounts(platform::App& app) {
  // The load comes first, so a failed one returns its error and to_json sees only a loaded list.
  return to_json(QUILLO_TRY(load_remembered_accounts(storage_scope(app))));
}

Status upsert_remembered_account(platform::App& app, const RememberedAccountInput& record) {
  // Only the check trims: the record goes on as given, with any blanks around the account.
  if (trim_text(record.account).empty()) return fail("account is required");
  return upsert_remembered_account(storage_scope(app), record);
}

Status delete_remembered_account(platform::App& app, std::string_view account) {
  // Deleting a blank account succeeds and does nothing, while upserting one is an error.
  if (trim_text(account).empty()) return {};
  return delete_remembered_account(storage_scope(app), account);
}

Result<nlohmann::ordered_json> list_auth_storage_entries(platform::App& app) {
  return app_storage_entries_json(storage_scope(app));
}

Status set_auth_storage_value(platform::App& app, std::string_view key, std::string_view value) {
  // The key must hold more than blanks; `value` is passed on unchecked, even when empty.
  if (trim_text(key).empty()) return fail("key is required");
  return set_app_storage_value(storage_scope(app), key, value);
}

Status remove_auth_storage_key(platform::App& app, std::string_view key) {
  if (trim_text(key).empty()) return {};
  return remove_app_storage_key(storage_scope(app), key);
}

Result<std::optional<std::string>> read_app_storage_value(platform::App& app, std::string_view key) {
  // A blank key reads as "no value", which is a success; the spelled-out type makes it an empty
  // optional inside the result.
  if (trim_text(key).empty()) return std::optional<std::string>();
  return read_app_storage_value(storage_scope(app), key);
}

namespace {

using platform::App;
using platform::CommandArgs;
using platform::InvokeRequest;
using platform::null_when_done;
using Json = nlohmann::ordered_json;

Result<Json> list_remembered_accounts_body(App& app, const InvokeRequest&) { return list_remembered_accounts(app); }
Result<Json> list_auth_storage_entries_body(App& app, const InvokeRequest&) { return list_auth_storage_entries(app); }

Result<Json> upsert_remembered_account_body(App& app, const InvokeRequest& request) {
  const auto record = QUILLO_TRY(CommandArgs(request).record<RememberedAccountInput>(
      "record", [](const Json& value) { return remembered_account_input_from_json(value); }));
  return null_when_done(upsert_remembered_account(app, record));
}

Result<Json> delete_remembered_account_body(App& app, const InvokeRequest& request) {
  const std::string account = QUILLO_TRY(CommandArgs(request).text("account"));
  return null_when_done(delete_remembered_account(app, account));
}

Result<Json> set_auth_storage_value_body(App& app, const InvokeRequest& request) {
  const CommandArgs args(request);
  // The key is read before the value, so a request that lacks both is told about the key.
  const std::string key = QUILLO_TRY(args.text("key"));
  const std::string value = QUILLO_TRY(args.text("value"));
  return null_when_done(set_auth_storage_value(app, key, value));
}

Result<Json> remove_auth_storage_key_body(App& app, const InvokeRequest& request) {
  const std::string key = QUILLO_TRY(CommandArgs(request).text("key"));
  return null_when_done(remove_auth_storage_key(app, key));
}

using enum platform::CommandMode;
// The two listings are Task commands and the four writes are Sync.
constexpr platform::CommandSpec kCommands[] = {
    {"list_remembered_accounts", Task, list_remembered_accounts_body},
    {"list_auth_storage_entries", Task, list_auth_storage_entries_body},
    {"upsert_remembered_account", Sync, upsert_remembered_account_body},
    {"delete_remembered_account", Sync, delete_remembered_account_body},
    {"set_auth_storage_value", Sync, set_auth_storage_value_body},
    {"remove_auth_storage_key", Sync, remove_auth_storage_key_body},
};

}  // namespace

platform::CommandTable storage_command_table() { return kCommands; }

}  // namespace quillo::storage
