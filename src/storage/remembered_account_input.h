#pragma once
// The record that the front end hands to `upsert_remembered_account` under `record`.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/result.h"

namespace quillo::storage {

struct RememberedAccountInput {
  std::string account;
  std::string password;
  std::optional<std::string> uid;
  std::optional<std::string> avatar;
  std::optional<std::string> name;
  bool operator==(const RememberedAccountInput&) const = default;
};

// Decodes the value found under `record`: an object, or an array of five elements
// (account, password, uid, avatar, name). The error is the reason that the
// dispatcher puts into "invalid args `record` for command `upsert_remembered_account`: {}".
Result<RememberedAccountInput> remembered_account_input_from_json(const nlohmann::json& value);
Result<RememberedAccountInput> remembered_account_input_from_json_object(const nlohmann::json& object);
Result<RememberedAccountInput> remembered_account_input_from_json_array(const nlohmann::json& array);

}  // namespace quillo::storage
