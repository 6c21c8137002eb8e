// Both listings when the data protection key file is damaged, replaced by a folder
// or gone: the user must not look signed out while every write fails.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "common/log.h"
#include "storage/app_storage.h"
#include "storage/remembered_accounts_store.h"
#include "storage_fixture.h"

namespace quillo::storage {
namespace {

namespace fs = std::filesystem;
using test::error_of;
using test::exec_sql;
using test::file_bytes;
using test::ScopeFixture;

// Two sealed values and one clear value in each table, then a restart.
class StorageKeyFile : public ::testing::Test {
 protected:
  // Written through the store, the first two values and both passwords are sealed; the two rows
  // added by plain SQL bypass the protector and stay clear. The clock moves to 2'000 before finn,
  // so finn counts as newer than erin, while old carries time 0 and comes last.
  void SetUp() override {
    ASSERT_TRUE(set_app_storage_value(f_.scope, "zq_token", "tok-1"));
    ASSERT_TRUE(set_app_storage_value(f_.scope, "zq_user", "erin"));
    ASSERT_TRUE(upsert_remembered_account(f_.scope, {"erin", "pw-1", std::nullopt, std::nullopt, std::nullopt}));
    f_.now_ms = 2'000;
    ASSERT_TRUE(upsert_remembered_account(f_.scope, {"finn", "pw-2", std::nullopt, std::nullopt, std::nullopt}));
    exec_sql(f_.shared_db(), "INSERT INTO app_storage_kv VALUES ('legacy', 'plain text')");
    exec_sql(f_.shared_db(), "INSERT INTO remembered_accounts VALUES ('old', 'clear pw', NULL, NULL, NULL, 0)");
    // Kept for the whole test: the damage cases write these bytes back, and the lost-key test
    // checks that the new key differs from them.
    key_ = file_bytes(key_file());
    ASSERT_EQ(key_.size(), 32u);
    // Installed after the seeding, so records_ holds only what the test body causes. Only the
    // level and the message are kept.
    log::set_sink([this](log::Level level, std::string_view, std::string_view message) {
      std::lock_guard lock(mutex_);
      records_.push_back((level == log::Level::Warn ? "warn: " : "other: ") + std::string(message));
    });
  }
  // The sink captured this fixture, so it has to go before the members it writes to are destroyed.
  void TearDown() override { log::set_sink(nullptr); }

  fs::path key_file() const { return f_.data_dir() / "data_protection.key"; }
  // What the next start of the shell on this folder sees.
  void restart() { f_.scope.protector = platform::make_key_file_protector(key_file()); }
  // Each text is "key=value", so one comparison covers the order, the keys and the unsealed
  // values. The result stays in a local because the loop walks a vector inside it; before C++23 a
  // temporary there would be gone by the first round.
  std::vector<std::string> kv_keys() {
    std::vector<std::string> keys;
    const auto entries = load_app_storage_entries(f_.scope);
    for (const auto& entry : entries.value()) keys.push_back(entry.key + "=" + entry.value);
    return keys;
  }
  // Same shape as kv_keys(), with the password after the account name.
  std::vector<std::string> accounts() {
    std::vector<std::string> names;
    const auto records = load_remembered_accounts(f_.scope);
    for (const auto& record : records.value()) names.push_back(record.account + "=" + record.password);
    return names;
  }
  // Hands out a copy made under the lock, so a caller never walks the vector while the sink
  // appends to it.
  std::vector<std::string> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }

  ScopeFixture f_;
  std::string key_;
  std::mutex mutex_;
  std::vector<std::string> records_;
};

// Key/value entries are expected in the order they were inserted, since sorting by key would put
// legacy first. Accounts come newest first instead: finn at 2'000, then erin, then old at 0.
TEST_F(StorageKeyFile, AGoodKeyListsEverything) {
  restart();
  EXPECT_EQ(kv_keys(), (std::vector<std::string>{"zq_token=tok-1", "zq_user=erin", "legacy=plain text"}));
  EXPECT_EQ(accounts(), (std::vector<std::string>{"finn=pw-2", "erin=pw-1", "old=clear pw"}));
  EXPECT_TRUE(records().empty());
}

TEST_F(StorageKeyFile, AKeyThatCannotBeReadFailsBothListingsAndNamesTheFile) {
  // One text serves three cases, because 10, 0 and 33 bytes break the same rule: the file must
  // hold exactly 32.
  const std::string not_a_key =
      "read data protection key failed: " + key_file().string() + ": the file does not hold a 32-byte key";
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::string error;
  };
  // The damages act on the one key file and capture by reference, so they must run one at a time
  // with a repair in between.
  const Case cases[] = {
      {"truncated", [&] { std::ofstream(key_file(), std::ios::binary | std::ios::trunc) << key_.substr(0, 10); },
       not_a_key},
      {"empty", [&] { std::ofstream(key_file(), std::ios::binary | std::ios::trunc); }, not_a_key},
      {"one byte too long", [&] { std::ofstream(key_file(), std::ios::binary | std::ios::app) << 'x'; }, not_a_key},
      {"replaced by a folder",
       [&] {
         fs::remove(key_file());
         fs::create_directory(key_file());
       },
       "read data protection key failed: " + key_file().string() + ": Is a directory"},
  };
  for (const auto& c : cases) {
    c.damage();
    // A folder has no bytes to compare, so the word stands in for them. The same expression after
    // the failed calls shows whether anything was put in its place.
    const std::string damaged = fs::is_directory(key_file()) ? "folder" : file_bytes(key_file());
    restart();
    EXPECT_EQ(error_of(load_app_storage_entries(f_.scope)), c.error) << c.name;
    EXPECT_EQ(error_of(load_remembered_accounts(f_.scope)), c.error) << c.name;
    // A write fails for the same reason as the listings, only with its own prefix. If it made a
    // new key instead, the values already sealed would be lost.
    EXPECT_EQ(error_of(set_app_storage_value(f_.scope, "zq_token", "tok-2")), "protect stored value failed: " + c.error)
        << c.name;
    // Nothing was replaced: the values sealed under the key are not given up.
    EXPECT_EQ(fs::is_directory(key_file()) ? "folder" : file_bytes(key_file()), damaged) << c.name;
    // The failure goes back to the caller as an error; it is not logged as well, and no row is
    // reported as skipped.
    EXPECT_TRUE(records().empty()) << c.name;

    // remove_all copes with both a file and a folder. With the old key back, both sealed values
    // must open again; otherwise they would be left out and the count would be 1 instead of 3.
    fs::remove_all(key_file());
    std::ofstream(key_file(), std::ios::binary) << key_;
    restart();
    EXPECT_EQ(kv_keys().size(), 3u) << c.name;
  }
}

// A missing key file is treated differently from a damaged one: the listings succeed with the
// clear rows alone. Each table gets one line with its own count, here zq_token and zq_user, then
// erin and finn, rather than one line for each value.
TEST_F(StorageKeyFile, ALostKeyIsMadeAnewAndTheLossLoggedOnceWithItsCount) {
  fs::remove(key_file());
  restart();
  EXPECT_EQ(kv_keys(), std::vector<std::string>{"legacy=plain text"});
  EXPECT_EQ(accounts(), std::vector<std::string>{"old=clear pw"});
  EXPECT_EQ(records(), (std::vector<std::string>{
                           "warn: the data protection key file was missing and a new key was made: 2 values of "
                           "app_storage_kv sealed under the lost key were left out",
                           "warn: the data protection key file was missing and a new key was made: 2 values of "
                           "remembered_accounts sealed under the lost key were left out",
                       }));
  // No write has happened since the restart, so the listings alone were enough to put a new key on
  // disk.
  ASSERT_EQ(file_bytes(key_file()).size(), 32u);
  EXPECT_NE(file_bytes(key_file()), key_);

  // The new key serves writes, and a written key heals its row.
  ASSERT_TRUE(set_app_storage_value(f_.scope, "zq_token", "tok-2"));
  restart();
  // After another restart zq_token opens under the new key and keeps its place before legacy.
  // Nobody rewrote zq_user, so it is still left out.
  EXPECT_EQ(kv_keys(), (std::vector<std::string>{"zq_token=tok-2", "legacy=plain text"}));
}

// Here the key file is intact and one row was sealed by another user's protector. That row is
// named in a warning of its own, and the other three still list.
TEST_F(StorageKeyFile, AValueOfAnotherKeyIsStillSkippedAlone) {
  ScopeFixture other_user;
  exec_sql(f_.shared_db(), "INSERT INTO app_storage_kv VALUES ('foreign', '" +
                               protect_stored_value(other_user.scope, "their token").value() + "')");
  restart();
  EXPECT_EQ(kv_keys(), (std::vector<std::string>{"zq_token=tok-1", "zq_user=erin", "legacy=plain text"}));
  // Has to stop the test on a wrong count, because the next check indexes the first record.
  ASSERT_EQ(records().size(), 1u);
  EXPECT_TRUE(records()[0].starts_with("warn: skipped key foreign: unprotect stored value failed: decrypt failed: "))
      << records()[0];
}

}  // namespace
}  // namespace quillo::storage
