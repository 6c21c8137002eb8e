// Where the storage databases lie, how connections are set up, and the
// process-wide key/value connection.
#include "storage/storage_db.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "storage_fixture.h"

namespace quillo::storage {
namespace {

using test::exec_sql;
using test::query_text;
using test::ScopeFixture;

// Without such a table the query has no name to return, so the comparison is false.
bool has_table(const std::filesystem::path& db_file, const std::string& table) {
  return query_text(db_file, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'") == table;
}

// SQLite keeps a CREATE statement from the table name on, without the closing ";".
std::string stored_schema(std::string_view create) {
  // SQLite also drops IF NOT EXISTS from the text it keeps. "CREATE TABLE IF NOT EXISTS t(x);" has
  // 32 characters, 27 of them the lead-in, so substr(27, 4) takes "t(x)" and the result is "CREATE
  // TABLE t(x)". The input must begin with exactly this lead-in and end with the semicolon.
  constexpr std::string_view lead_in = "CREATE TABLE IF NOT EXISTS ";
  return "CREATE TABLE " + std::string(create.substr(lead_in.size(), create.size() - lead_in.size() - 1));
}

// The lengths catch a character added or dropped by accident. A deliberate change needs more than
// new numbers here: CREATE TABLE IF NOT EXISTS leaves a table already on disk in its old shape.
TEST(StorageDatabases, StatementTextsAreExact) {
  EXPECT_EQ(kCreateRememberedAccountsTable.size(), 229u);
  EXPECT_EQ(kCreateAppStorageTable.size(), 119u);
  EXPECT_EQ(kConnectionPragmas.size(), 64u);
  EXPECT_EQ(kOpenFlags, 0x8046);
}

TEST(StorageDatabases, RememberedConnectionIsConfiguredOnANewFolder) {
  ScopeFixture f;
  auto db = open_remembered_accounts_db(f.scope);
  ASSERT_TRUE(db) << db.error();
  EXPECT_TRUE(std::filesystem::exists(f.shared_db()));
  // The settings are asked of the very connection that was opened. WAL mode is recorded in the
  // file, but synchronous and busy_timeout belong to each connection and would show defaults on a
  // fresh one.
  EXPECT_EQ(query_text(db->get(), "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(query_text(db->get(), "PRAGMA synchronous"), "1");  // NORMAL
  EXPECT_EQ(query_text(db->get(), "PRAGMA busy_timeout"), "5000");
  EXPECT_EQ(query_text(db->get(), "SELECT sql FROM sqlite_master WHERE name = 'remembered_accounts'"),
            stored_schema(kCreateRememberedAccountsTable));
}

// No profile, the id default with or without a folder, and another id without a folder must all
// lead to the shared file.
TEST(StorageDatabases, DefaultProfileKeepsItsTableInTheSharedFile) {
  ScopeFixture f;
  const std::optional<StorageProfile> cases[] = {
      std::nullopt, StorageProfile{"default", std::nullopt},
      f.profile("default"),                        // the id decides, even with a folder
      StorageProfile{"instance-4", std::nullopt},  // no folder of its own
  };
  for (const auto& profile : cases) {
    f.scope.profile = profile;
    // The guard holds the process-wide lock until the end of the round. Kept any longer, it would
    // make the next call wait for ever.
    auto guard = app_storage_connection(f.scope);
    ASSERT_TRUE(guard) << guard.error();
    EXPECT_EQ((*guard)->db_path, f.shared_db());
  }
  // Opened after the key/value table was made, the accounts table joins it in the same file.
  ASSERT_TRUE(open_remembered_accounts_db(f.scope));
  EXPECT_TRUE(has_table(f.shared_db(), "app_storage_kv"));
  EXPECT_TRUE(has_table(f.shared_db(), "remembered_accounts"));
  EXPECT_FALSE(std::filesystem::exists(f.data_dir() / "profiles"));
  EXPECT_EQ(query_text(f.shared_db(), "SELECT sql FROM sqlite_master WHERE name = 'app_storage_kv'"),
            stored_schema(kCreateAppStorageTable));
}

// Only the exact text default means the default profile. A capital letter or a space at either end
// makes it another profile with its own file, and the shared file is not created along the way.
TEST(StorageDatabases, OtherProfilesGetTheirOwnFile) {
  for (const char* id : {"instance-2", "Default", " default", "default "}) {
    ScopeFixture f(std::nullopt);
    f.scope.profile = f.profile(id);
    // Declared after the fixture, so the lock is given up before the fixture is destroyed.
    auto guard = app_storage_connection(f.scope);
    ASSERT_TRUE(guard) << guard.error();
    const auto own = *f.scope.profile->profile_dir / "app_storage.sqlite3";
    EXPECT_EQ((*guard)->db_path, own) << id;
    EXPECT_EQ(query_text(guard->connection(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(query_text(guard->connection(), "PRAGMA busy_timeout"), "5000");
    EXPECT_TRUE(has_table(own, "app_storage_kv"));
    EXPECT_FALSE(std::filesystem::exists(f.shared_db())) << id;
  }
}

TEST(StorageDatabases, CachedConnectionIsReusedForTheSamePath) {
  ScopeFixture f;
  f.scope.profile = f.profile("instance-5");
  // The guard is a temporary that ends with this statement, so the lock is free for the next call.
  // The connection itself stays open in the cache, which is why its address can be compared later.
  sqlite3* first = app_storage_connection(f.scope).value().connection();

  // Doubled and trailing separators name the same path.
  f.scope.profile->profile_dir = f.data_dir().string() + "//profiles/instance-5/";
  auto again = app_storage_connection(f.scope);
  ASSERT_TRUE(again) << again.error();
  // The same handle means that the paths were compared by their meaning and not by their
  // characters, and that nothing was reopened.
  EXPECT_EQ(again->connection(), first);
}

TEST(StorageDatabases, FailedSwitchKeepsTheWorkingConnection) {
  ScopeFixture f;
  f.scope.profile = f.profile("instance-2");
  sqlite3* working = app_storage_connection(f.scope).value().connection();

  ScopeFixture broken;
  broken.scope.profile = broken.profile("instance-3");
  // A folder in the place of the database file lets the profile folder be prepared but makes
  // SQLite's open fail.
  std::filesystem::create_directories(*broken.scope.profile->profile_dir / "app_storage.sqlite3");
  auto failed = app_storage_connection(broken.scope);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("open storage sqlite failed: ")) << failed.error();

  // The failed result holds no guard, so this call gets the lock. The cache must still carry the
  // old handle together with its old path; a new path beside the old handle would send one
  // profile's data into another's file.
  auto back = app_storage_connection(f.scope);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->connection(), working);
  EXPECT_EQ((*back)->db_path, *f.scope.profile->profile_dir / "app_storage.sqlite3");
}

// A failure must not be remembered for the path. Once the folder in the way is gone, the same
// scope opens without any reset.
TEST(StorageDatabases, FailedOpenIsTriedAgainByTheNextCall) {
  ScopeFixture f;
  f.scope.profile = f.profile("instance-6");
  const auto own = *f.scope.profile->profile_dir / "app_storage.sqlite3";
  std::filesystem::create_directories(own);
  auto failed = app_storage_connection(f.scope);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("open storage sqlite failed: ")) << failed.error();

  std::filesystem::remove(own);
  auto retried = app_storage_connection(f.scope);
  ASSERT_TRUE(retried) << retried.error();
  EXPECT_EQ((*retried)->db_path, own);
}

TEST(StorageDatabases, FolderFailuresTakeNoLock) {
  ScopeFixture f;
  std::ofstream(f.root() / "file") << "x";
  // The data folder is a Result, so a case can carry the failure to resolve it as well as a path
  // that cannot be created.
  struct Case {
    Result<std::filesystem::path> app_data_dir;
    std::optional<StorageProfile> profile;
    const char* error_start;
  };
  // The cases follow the order of the steps: resolving the data folder, creating it, creating the
  // profile's folder. The last one has a good data folder, so only the profile step can fail.
  const Case cases[] = {
      {fail("HOME is not set"), std::nullopt, "resolve app_data_dir failed: HOME is not set"},
      {f.root() / "file" / "data", std::nullopt, "create app_data_dir failed: "},
      {f.data_dir(), StorageProfile{"instance-2", f.root() / "file" / "p"}, "create profile storage dir failed: "},
  };
  // The lock is held here; a failing call that waited for it would never return.
  ScopeFixture holder;
  auto held = app_storage_connection(holder.scope);
  ASSERT_TRUE(held) << held.error();
  for (const auto& c : cases) {
    StorageScope scope = f.scope;
    scope.app_data_dir = c.app_data_dir;
    scope.profile = c.profile;
    // Runs on another thread because this one already holds the lock. It returns a text and not
    // the guard, so a call that did succeed would give the lock back on the thread that took it.
    auto call = std::async(std::launch::async, [&] {
      auto guard = app_storage_connection(scope);
      return guard ? std::string("no failure") : guard.error();
    });
    ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.error_start;
    EXPECT_TRUE(call.get().starts_with(c.error_start)) << c.error_start;
    // The accounts file does not depend on the profile's folder, so only the failures of the data
    // folder apply to it. This call runs on the thread that holds the key/value lock and must not
    // need it.
    if (!c.profile) {
      auto remembered = open_remembered_accounts_db(scope);
      ASSERT_FALSE(remembered);
      EXPECT_TRUE(remembered.error().starts_with(c.error_start)) << remembered.error();
    }
  }
}

// The byte FF occurs in no UTF-8 text, yet a Linux file name may contain it. SQLite takes its file
// names as UTF-8, so the path is refused with the prefix of the function that was called.
TEST(StorageDatabases, PathsThatAreNotTextAreRefused) {
  ScopeFixture f;
  f.scope.app_data_dir = f.root() / "bad\xff";
  auto remembered = open_remembered_accounts_db(f.scope);
  ASSERT_FALSE(remembered);
  EXPECT_EQ(remembered.error(), "open sqlite failed: the path is not valid UTF-8 text");
  auto kv = app_storage_connection(f.scope);
  ASSERT_FALSE(kv);
  EXPECT_EQ(kv.error(), "open storage sqlite failed: the path is not valid UTF-8 text");
}

// Sealing and opening are inverse under one key, and a text that was never sealed passes through
// unchanged. Under another user's key the sealed text gives an error, not garbage or the sealed
// text itself.
TEST(StorageDatabases, ProtectedColumnsGoThroughTheProtector) {
  ScopeFixture f;
  auto sealed = protect_stored_value(f.scope, "token");
  ASSERT_TRUE(sealed) << sealed.error();
  EXPECT_NE(*sealed, "token");
  EXPECT_EQ(unprotect_stored_value(f.scope, *sealed), "token");
  EXPECT_EQ(unprotect_stored_value(f.scope, "written in the clear"), "written in the clear");

  ScopeFixture other;
  auto foreign = unprotect_stored_value(other.scope, *sealed);
  ASSERT_FALSE(foreign);
  EXPECT_TRUE(foreign.error().starts_with("unprotect stored value failed: decrypt failed: ")) << foreign.error();

  // Making the protector does not fail even though its path is hopeless; the error appears when it
  // is first used. The next two lines then put a plain file where the path needs a folder, and the
  // data folder has to exist first because std::ofstream does not create folders.
  other.scope.protector = platform::make_key_file_protector(f.shared_db() / "not-a-folder" / "key");
  std::filesystem::create_directories(f.data_dir());
  std::ofstream(f.shared_db()) << "";
  auto refused = protect_stored_value(other.scope, "token");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("protect stored value failed: read data protection key failed: "))
      << refused.error();
}

}  // namespace
}  // namespace quillo::storage
