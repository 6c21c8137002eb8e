#pragma once
// The remembered accounts: table `remembered_accounts` of the shared file, one
// connection per operation.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "storage/remembered_account_input.h"
#include "storage/storage_db.h"

namespace quillo::storage {

struct RememberedAccountRecord {
  std::string account;
  std::string password;  // clear text
  std::optional<std::string> uid;
  std::optional<std::string> avatar;
  std::optional<std::string> name;
  int64_t updated_at_ms = 0;
  bool operator==(const RememberedAccountRecord&) const = default;
};

inline constexpr int kRememberedAccountsListLimit = 20;

// Every key present; an absent optional member is null.
nlohmann::ordered_json to_json(const RememberedAccountRecord& record);
nlohmann::ordered_json to_json(const std::vector<RememberedAccountRecord>& records);

// The 20 most recently upserted accounts, newest first.
Result<std::vector<RememberedAccountRecord>> load_remembered_accounts(const StorageScope& scope);

// Inserts or wholly replaces the row of the trimmed account, stamped with the
// scope's clock; a blank account fails with "account is required" before anything is opened.
Status upsert_remembered_account(const StorageScope& scope, const RememberedAccountInput& input);
// Deletes the trimmed account's row; a blank account succeeds without opening anything.
Status delete_remembered_account(const StorageScope& scope, std::string_view account);

}  // namespace quillo::storage
