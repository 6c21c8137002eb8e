#pragma once
// The key/value store: one table `app_storage_kv` per instance profile, reached
// through the process-wide connection of `app_storage_connection`.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "storage/storage_db.h"

namespace quillo::storage {

struct StorageEntry {
  std::string key;
  std::string value;  // clear text
  bool operator==(const StorageEntry&) const = default;
};

// {"key":..,"value":..}; a list is an array in list order.
nlohmann::ordered_json to_json(const StorageEntry& entry);
nlohmann::ordered_json to_json(const std::vector<StorageEntry>& entries);
// {"key": ..., "value": ...}: one entry as the page gets it.
nlohmann::ordered_json entry_json(std::string_view key, std::string_view value);

// The clear value under the trimmed key; none for a blank key (nothing is opened)
// or a key without a row.
Result<std::optional<std::string>> read_app_storage_value(const StorageScope& scope, std::string_view key);
// Every pair, in the order the database returns them.
Result<std::vector<StorageEntry>> load_app_storage_entries(const StorageScope& scope);
// The same entries, handed to `visit` one by one as they are read (key and value
// are valid during the call only); load_app_storage_entries and the JSON answer
// are made from it.
Status for_each_app_storage_entry(const StorageScope& scope,
                                  const std::function<void(std::string_view key, const std::string& value)>& visit);
// The listing as the page gets it: [{"key", "value"}, ...].
Result<nlohmann::ordered_json> app_storage_entries_json(const StorageScope& scope);

// Stores the protected value under the trimmed key; a blank key fails with
// "key is required" before anything is opened.
Status set_app_storage_value(const StorageScope& scope, std::string_view key, std::string_view value);
// Deletes the trimmed key's row; a blank key succeeds at once without opening anything.
Status remove_app_storage_key(const StorageScope& scope, std::string_view key);

}  // namespace quillo::storage
