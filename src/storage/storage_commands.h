#pragma once
// The storage commands as the dispatcher runs them, and the single-value read of
// the start-up code. List commands are synchronous here: the dispatcher runs them
// inside its task. Each answer is the command's JSON value; errors are the texts
// that the commands answer unchanged.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/core/app.h"
#include "platform/core/command_table.h"
#include "storage/app_storage.h"
#include "storage/remembered_account_input.h"
#include "storage/remembered_accounts_store.h"
#include "storage/storage_db.h"

namespace quillo::storage {

// Array of {"account","password","uid","avatar","name","updated_at_ms"}, newest first, at most 20.
Result<nlohmann::ordered_json> list_remembered_accounts(platform::App& app);
Status upsert_remembered_account(platform::App& app, const RememberedAccountInput& record);
Status delete_remembered_account(platform::App& app, std::string_view account);

// Array of {"key","value"}.
Result<nlohmann::ordered_json> list_auth_storage_entries(platform::App& app);
Status set_auth_storage_value(platform::App& app, std::string_view key, std::string_view value);
Status remove_auth_storage_key(platform::App& app, std::string_view key);

// The clear value under the trimmed key, or none.
Result<std::optional<std::string>> read_app_storage_value(platform::App& app, std::string_view key);

// The storage commands as the dispatcher registers them.
platform::CommandTable storage_command_table();

}  // namespace quillo::storage
