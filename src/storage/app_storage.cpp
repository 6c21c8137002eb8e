#include "storage/app_storage.h"

#include "common/text.h"

namespace quillo::storage {
namespace {

constexpr std::string_view kSelectOne = "SELECT value FROM app_storage_kv WHERE key = ?1 LIMIT 1";
constexpr std::string_view kSelectAll = "SELECT key, value FROM app_storage_kv";
constexpr std::string_view kUpsert =
    "INSERT INTO app_storage_kv (key, value)\n"
    "       VALUES (?1, ?2)\n"
    "       ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr std::string_view kDelete = "DELETE FROM app_storage_kv WHERE key = ?1";

}  // namespace

nlohmann::ordered_json to_json(const StorageEntry& entry) { return {{"key", entry.key}, {"value", entry.value}}; }

nlohmann::ordered_json to_json(const std::vector<StorageEntry>& entries) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& entry : entries) list.push_back(to_json(entry));
  return list;
}

Result<std::optional<std::string>> read_app_storage_value(const StorageScope& scope, std::string_view key) {
  const std::string_view trimmed = trim_text(key);
  if (trimmed.empty()) return std::optional<std::string>();
  auto guard = QUILLO_TRY(app_storage_connection(scope));
  // The statement is declared after the guard, so it is finalized before the lock goes.
  auto query = QUILLO_TRY(lead("prepare kv single query failed: ", Statement::prepare(guard.connection(), kSelectOne)));
  QUILLO_TRY_STATUS(lead("query kv single row failed: ", query.bind_text(1, trimmed)));
  if (!QUILLO_TRY(lead("read kv single row failed: ", query.step()))) return std::optional<std::string>();
  const std::string stored = QUILLO_TRY(lead("decode kv single row failed: ", query.text(0)));
  return std::optional<std::string>(
      QUILLO_TRY(lead("decode kv single row failed: ", unprotect_stored_value(scope, stored))));
}

Result<std::vector<StorageEntry>> load_app_storage_entries(const StorageScope& scope) {
  auto guard = QUILLO_TRY(app_storage_connection(scope));
  auto query = QUILLO_TRY(lead("prepare kv query failed: ", Statement::prepare(guard.connection(), kSelectAll)));
  QUILLO_TRY_STATUS(lead("query kv rows failed: ", query.expect_no_parameters()));
  ListingUnsealer unsealer = QUILLO_TRY(ListingUnsealer::start(scope, "app_storage_kv"));
  std::vector<StorageEntry> entries;
  while (QUILLO_TRY(lead("map kv row failed: ", query.step()))) {
    StorageEntry entry;
    entry.key = QUILLO_TRY(lead("map kv row failed: ", query.text(0)));
    const std::string stored = QUILLO_TRY(lead("map kv row failed: ", query.text(1)));
    auto value = QUILLO_TRY(unsealer.unseal(stored, "key " + entry.key));
    if (!value) continue;
    entry.value = std::move(*value);
    entries.push_back(std::move(entry));
  }
  unsealer.finish();
  return entries;
}

Status set_app_storage_value(const StorageScope& scope, std::string_view key, std::string_view value) {
  const std::string_view trimmed = trim_text(key);
  if (trimmed.empty()) return fail("key is required");
  auto guard = QUILLO_TRY(app_storage_connection(scope));
  const std::string sealed = QUILLO_TRY(protect_stored_value(scope, value));
  auto statement = QUILLO_TRY(lead("set kv failed: ", Statement::prepare(guard.connection(), kUpsert)));
  QUILLO_TRY_STATUS(lead("set kv failed: ", statement.bind_text(1, trimmed)));
  QUILLO_TRY_STATUS(lead("set kv failed: ", statement.bind_text(2, sealed)));
  return lead("set kv failed: ", statement.run());
}

Status remove_app_storage_key(const StorageScope& scope, std::string_view key) {
  const std::string_view trimmed = trim_text(key);
  if (trimmed.empty()) return {};
  auto guard = QUILLO_TRY(app_storage_connection(scope));
  auto statement = QUILLO_TRY(lead("remove kv failed: ", Statement::prepare(guard.connection(), kDelete)));
  QUILLO_TRY_STATUS(lead("remove kv failed: ", statement.bind_text(1, trimmed)));
  return lead("remove kv failed: ", statement.run());
}

}  // namespace quillo::storage
