/*
 * Reads, lists, writes and deletes the pairs of one SQLite table, sealing values on the way in and
 * unsealing them on the way out. Each database operation holds the guard of the shared connection
 * while its statement lives. Listing, writing and deleting also keep `guard->opened` up to date, a
 * map from key to stored text and clear value that spares repeated unsealing; the single read goes
 * past it. Both full listings, as records and as JSON, are built from the same visitor function.
 */
#include "storage/app_storage.h"

#include <unordered_map>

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

nlohmann::ordered_json entry_json(std::string_view key, std::string_view value) {
  // Member by member: an initializer list would copy both texts once more.
  nlohmann::ordered_json item(nlohmann::ordered_json::value_t::object);
  auto& members = item.get_ref<nlohmann::ordered_json::object_t&>();
  members.reserve(2);
  // An ordered_json object is a vector of pairs, so emplace_back does not look for an equal key;
  // that is fine for two fixed, different names.
  members.emplace_back("key", key);
  members.emplace_back("value", value);
  return item;
}

nlohmann::ordered_json to_json(const StorageEntry& entry) { return entry_json(entry.key, entry.value); }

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
  auto query = QUILLO_TRY(lead("prepare kv single query failed: ", guard.statement(kSelectOne)));
  QUILLO_TRY_STATUS(lead("query kv single row failed: ", query.bind_text(1, trimmed)));
  // No row is an answer, not an error: the result is an empty optional, unlike a stored empty
  // text.
  if (!QUILLO_TRY(lead("read kv single row failed: ", query.step()))) return std::optional<std::string>();
  const std::string stored = QUILLO_TRY(lead("decode kv single row failed: ", query.text(0)));
  return std::optional<std::string>(
      QUILLO_TRY(lead("decode kv single row failed: ", unprotect_stored_value(scope, stored))));
}

Status for_each_app_storage_entry(const StorageScope& scope,
                                  const std::function<void(std::string_view key, const std::string& value)>& visit) {
  auto guard = QUILLO_TRY(app_storage_connection(scope));
  auto query = QUILLO_TRY(lead("prepare kv query failed: ", guard.statement(kSelectAll)));
  QUILLO_TRY_STATUS(lead("query kv rows failed: ", query.expect_no_parameters()));
  ListingUnsealer unsealer = QUILLO_TRY(ListingUnsealer::start(scope, "app_storage_kv"));
  // A value this process sealed or opened before is taken as it was while its
  // stored text is the same; keys no longer stored are forgotten afterwards.
  OpenedValues& opened = guard->opened;
  // Done before the map is consulted, here and in set_app_storage_value, so that its contents go
  // with this scope's protector.
  opened.use(scope.protector);
  // Each listing has its own number, and every row it hands out is stamped with it. If listing 7
  // meets keys a and b, a key c still stamped 6 was not met and is dropped at the end.
  const std::uint64_t listing = ++opened.listing;
  std::size_t listed = 0;
  while (QUILLO_TRY(lead("map kv row failed: ", query.step()))) {
    const std::string_view key = QUILLO_TRY(lead("map kv row failed: ", query.text_view(0)));
    const std::string_view stored = QUILLO_TRY(lead("map kv row failed: ", query.text_view(1)));
    auto known = opened.by_key.find(key);
    // Comparing the stored text, not just the key, notices a row whose value was changed by other
    // means than this map.
    if (known == opened.by_key.end() || known->second.stored != stored) {
      auto value = QUILLO_TRY(unsealer.unseal(stored, "key " + std::string(key)));
      // A value that cannot be opened leaves out its row only. It is neither stamped nor counted,
      // so an older map entry for the key goes in the cleanup.
      if (!value) continue;
      known =
          opened.by_key.insert_or_assign(std::string(key), OpenedValues::Opened{std::string(stored), std::move(*value)})
              .first;
    }
    known->second.listing = listing;
    // The visitor runs under the connection's lock and between two steps of the query, so a slow
    // one holds up other users of the connection.
    visit(key, known->second.clear);
    ++listed;
  }
  unsealer.finish();
  // With as many entries as listed rows nothing can be stale, which saves the walk over the map.
  if (opened.by_key.size() > listed)
    std::erase_if(opened.by_key, [listing](const auto& item) { return item.second.listing != listing; });
  return {};
}

Result<std::vector<StorageEntry>> load_app_storage_entries(const StorageScope& scope) {
  std::vector<StorageEntry> entries;
  QUILLO_TRY_STATUS(for_each_app_storage_entry(scope, [&](std::string_view key, const std::string& value) {
    entries.push_back({std::string(key), value});
  }));
  return entries;
}

Result<nlohmann::ordered_json> app_storage_entries_json(const StorageScope& scope) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  auto& items = list.get_ref<nlohmann::ordered_json::array_t&>();
  QUILLO_TRY_STATUS(for_each_app_storage_entry(
      scope, [&](std::string_view key, const std::string& value) { items.push_back(entry_json(key, value)); }));
  return list;
}

Status set_app_storage_value(const StorageScope& scope, std::string_view key, std::string_view value) {
  const std::string_view trimmed = trim_text(key);
  if (trimmed.empty()) return fail("key is required");
  auto guard = QUILLO_TRY(app_storage_connection(scope));
  // Sealing comes before the write, so a failure here leaves the old row and the map as they were.
  std::string sealed = QUILLO_TRY(protect_stored_value(scope, value));
  auto statement = QUILLO_TRY(lead("set kv failed: ", guard.statement(kUpsert)));
  QUILLO_TRY_STATUS(lead("set kv failed: ", statement.bind_text(1, trimmed)));
  QUILLO_TRY_STATUS(lead("set kv failed: ", statement.bind_text(2, sealed)));
  QUILLO_TRY_STATUS(lead("set kv failed: ", statement.run()));
  OpenedValues& opened = guard->opened;
  opened.use(scope.protector);
  // Remembered only after the row is written. The entry keeps the exact sealed text, so the next
  // listing finds it equal and need not unseal it; that listing then renews the stamp.
  opened.by_key.insert_or_assign(std::string(trimmed),
                                 OpenedValues::Opened{std::move(sealed), std::string(value), opened.listing});
  return {};
}

Status remove_app_storage_key(const StorageScope& scope, std::string_view key) {
  const std::string_view trimmed = trim_text(key);
  if (trimmed.empty()) return {};
  auto guard = QUILLO_TRY(app_storage_connection(scope));
  auto statement = QUILLO_TRY(lead("remove kv failed: ", guard.statement(kDelete)));
  QUILLO_TRY_STATUS(lead("remove kv failed: ", statement.bind_text(1, trimmed)));
  QUILLO_TRY_STATUS(lead("remove kv failed: ", statement.run()));
  // Also reached when no row matched, since a DELETE without a match succeeds; erasing an unknown
  // key does nothing.
  guard->opened.by_key.erase(std::string(trimmed));
  return {};
}

}  // namespace quillo::storage
