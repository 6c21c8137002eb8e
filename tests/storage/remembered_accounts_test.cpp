// The remembered accounts: listing and the upsert/delete write contract.
#include "storage/remembered_accounts_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "storage_fixture.h"

namespace quillo::storage {
namespace {

using test::database_bytes;
using test::error_of;
using test::exec_sql;
using test::query_text;
using test::ScopeFixture;

// Each test gets its own scope and a clock it sets by hand, so the order of the list depends on
// the numbers in the test and not on real time.
class StorageRememberedAccounts : public ::testing::Test {
 protected:
  std::vector<RememberedAccountRecord> list() { return load_remembered_accounts(f_.scope).value(); }
  // The clock value becomes the row's updated_at_ms. A failed ASSERT_TRUE in here leaves only this
  // helper: the test is marked failed, but its body goes on.
  void upsert(RememberedAccountInput input, int64_t at) {
    f_.now_ms = at;
    ASSERT_TRUE(upsert_remembered_account(f_.scope, input));
  }
  // Puts in rows the store itself would not write, such as clear passwords or wrong column types.
  // The SQL names the table, so the store has to create it first.
  void raw(const std::string& sql) {
    ASSERT_TRUE(open_remembered_accounts_db(f_.scope));  // makes the file and table
    exec_sql(f_.shared_db(), sql);
  }
  ScopeFixture f_;
};

// Reading is enough to create the folder, the file and the table; the fixture has made none of
// them beforehand.
TEST_F(StorageRememberedAccounts, FirstListMakesTheFileAndAnswersEmpty) {
  EXPECT_FALSE(std::filesystem::exists(f_.data_dir()));
  EXPECT_EQ(to_json(list()).dump(), "[]");
  EXPECT_EQ(query_text(f_.shared_db(), "SELECT name FROM sqlite_master WHERE name = 'remembered_accounts'"),
            "remembered_accounts");
}

// The times 1 to 25 double as the user numbers. Record 0 is user25 and record 19 is user6; user1
// to user5 fall off the list but stay in the table.
TEST_F(StorageRememberedAccounts, ListsTheTwentyNewestNewestFirst) {
  for (int i = 1; i <= 25; ++i) upsert({"user" + std::to_string(i), "pw", std::nullopt, std::nullopt, std::nullopt}, i);
  const auto records = list();
  ASSERT_EQ(records.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(records[i].updated_at_ms, 25 - i);
    EXPECT_EQ(records[i].account, "user" + std::to_string(25 - i));
  }
  EXPECT_EQ(query_text(f_.shared_db(), "SELECT count(*) FROM remembered_accounts"), "25");  // no cap on the table
}

// The third call trims to alice, including the ideographic space U+3000, and hits the first row.
// Its missing uid, avatar and name become null instead of keeping the old values. ALICE differs in
// case and is a row of its own.
TEST_F(StorageRememberedAccounts, UpsertReplacesTheWholeRow) {
  upsert({"alice", "first", "u1", "avatar.png", "Alice"}, 100);
  upsert({"bob", "pw", std::nullopt, std::nullopt, std::nullopt}, 150);
  upsert({" alice\u3000", "second", std::nullopt, std::nullopt, std::nullopt}, 200);
  upsert({"ALICE", "other", std::nullopt, std::nullopt, std::nullopt}, 50);

  // The replacement also moves alice from time 100 to 200, which puts it ahead of bob at 150.
  // ALICE, written last but at time 50, ends the list.
  const auto records = list();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (RememberedAccountRecord{"alice", "second", std::nullopt, std::nullopt, std::nullopt, 200}));
  EXPECT_EQ(records[1].account, "bob");
  EXPECT_EQ(records[2].account, "ALICE");
}

// Only the account is trimmed. Spaces in a password or an avatar belong to the value, and an empty
// uid stays apart from a null one.
TEST_F(StorageRememberedAccounts, ValuesAreStoredAsGiven) {
  upsert({"carol", "  spaced pw  ", "", " avatar ", std::nullopt}, 7);
  upsert({"dave", "", std::nullopt, std::nullopt, std::nullopt}, 6);
  EXPECT_EQ(to_json(list()), nlohmann::ordered_json::parse(R"([
    {"account":"carol","password":"  spaced pw  ","uid":"","avatar":" avatar ","name":null,"updated_at_ms":7},
    {"account":"dave","password":"","uid":null,"avatar":null,"name":null,"updated_at_ms":6}])"));
}

// SQLite lets a column hold a value of another type, so the reader has to check each one. One such
// row turns the whole answer into an error, even beside the good row ok. The index in the message
// counts from 0: account is 0 and updated_at_ms is 5.
TEST_F(StorageRememberedAccounts, RowsOfTheWrongKindFailTheWholeList) {
  struct Case {
    const char* values;
    const char* error;
  };
  // The cast in the last case makes a TEXT value out of bytes that are not UTF-8. C3 opens a
  // two-byte character, but 28 cannot continue it, so the fault lies at byte 0.
  const Case cases[] = {
      {"('a', 'pw', NULL, NULL, NULL, 1.5)", "map row failed: invalid column type REAL at index 5, name updated_at_ms"},
      {"('a', 'pw', NULL, NULL, NULL, 'soon')",
       "map row failed: invalid column type TEXT at index 5, name updated_at_ms"},
      {"(X'61', 'pw', NULL, NULL, NULL, 1)", "map row failed: invalid column type BLOB at index 0, name account"},
      {"('a', X'00', NULL, NULL, NULL, 1)", "map row failed: invalid column type BLOB at index 1, name password"},
      {"('a', 'pw', X'01', NULL, NULL, 1)", "map row failed: invalid column type BLOB at index 2, name uid"},
      {"('a', 'pw', NULL, NULL, CAST(X'C328' AS TEXT), 1)",
       "map row failed: invalid column type TEXT at index 4, name name: invalid utf-8 sequence at byte 0"},
  };
  for (const auto& c : cases) {
    // Clears the table first, or the bad row of the case before would still be there and could
    // give the error.
    raw("DELETE FROM remembered_accounts; INSERT INTO remembered_accounts VALUES ('ok', 'pw', NULL, NULL, NULL, 2);"
        "INSERT INTO remembered_accounts VALUES " +
        std::string(c.values));
    EXPECT_EQ(error_of(load_remembered_accounts(f_.scope)), c.error) << c.values;
  }
}

// A password that does not look sealed is returned as it stands, which keeps rows from before the
// sealing usable. One that is sealed but cannot be opened makes only its own row disappear.
TEST_F(StorageRememberedAccounts, ClearPasswordsReadUnchangedForeignOnesAreSkipped) {
  raw("INSERT INTO remembered_accounts VALUES ('old', 'legacy clear', NULL, NULL, NULL, 1)");
  EXPECT_EQ(list().at(0).password, "legacy clear");

  ScopeFixture other_user;
  const std::string foreign = protect_stored_value(other_user.scope, "their pw").value();
  raw("INSERT INTO remembered_accounts VALUES ('theirs', '" + foreign + "', NULL, NULL, NULL, 2)");
  // Left out of the list rather than hiding every account; an upsert replaces it.
  ASSERT_EQ(list().size(), 1u);
  EXPECT_EQ(list().at(0).account, "old");
  // The row is still in the table although the list hides it. The upsert replaces it with a
  // password sealed under this scope's key, and time 3 puts it first.
  upsert({"theirs", "fresh", std::nullopt, std::nullopt, std::nullopt}, 3);
  ASSERT_EQ(list().size(), 2u);
  EXPECT_EQ(list().at(0).password, "fresh");
}

TEST_F(StorageRememberedAccounts, PasswordsNeverReachTheDiskInTheClear) {
  upsert({"erin@example.test", "hunter2-Q9x!-SECRET", "uid-1", std::nullopt, "Erin"}, 5);
  const std::string bytes = database_bytes(f_.shared_db());
  EXPECT_NE(bytes.find("erin@example.test"), std::string::npos);  // the rest of the row is readable: the search works
  EXPECT_EQ(bytes.find("hunter2-Q9x!-SECRET"), std::string::npos);
  // The prefix marks the stored text as sealed. The listing must still give back the original
  // password, so the store has not merely dropped or mangled it.
  EXPECT_TRUE(query_text(f_.shared_db(), "SELECT password FROM remembered_accounts").starts_with("qp1:"));
  EXPECT_EQ(list().at(0).password, "hunter2-Q9x!-SECRET");
}

// The name holds SQL that would drop the table if it were pasted into a statement; it has to come
// back as ordinary text. The uid is a lone tab, which is kept, since trimming is for accounts.
TEST_F(StorageRememberedAccounts, AwkwardTextsSurviveTheJsonAnswer) {
  const RememberedAccountInput input{"o'brien\"\\", "p\"w\\\n\x01", "\t", "头像 😀",
                                     "Robert'); DROP TABLE remembered_accounts;--"};
  upsert(input, 9);
  // Going through dump() and parse() tests the escaping of quotes, backslashes, control characters
  // and emoji, which comparing the records directly would not.
  const auto answer = nlohmann::json::parse(to_json(list()).dump());
  EXPECT_EQ(answer, (nlohmann::json::array({{{"account", input.account},
                                             {"password", input.password},
                                             {"uid", *input.uid},
                                             {"avatar", *input.avatar},
                                             {"name", *input.name},
                                             {"updated_at_ms", 9}}})));
}

// An upsert without an account is an error, but a delete of one counts as done. Both answer before
// anything is opened, so not even the data folder appears.
TEST_F(StorageRememberedAccounts, BlankAccountsTouchNothing) {
  for (const char* account : {"", "  ", "\u3000\t"}) {
    EXPECT_EQ(error_of(upsert_remembered_account(f_.scope, {account, "pw"})), "account is required");
    EXPECT_TRUE(delete_remembered_account(f_.scope, account));
  }
  EXPECT_FALSE(std::filesystem::exists(f_.data_dir()));
}

// Deleting an account that is not there succeeds. The argument is trimmed as in an upsert, but
// case still counts, so Alice survives the delete of alice.
TEST_F(StorageRememberedAccounts, DeleteRemovesTheTrimmedAccountOnly) {
  upsert({"alice", "pw"}, 1);
  upsert({"Alice", "pw"}, 2);
  EXPECT_TRUE(delete_remembered_account(f_.scope, "nobody"));
  EXPECT_TRUE(delete_remembered_account(f_.scope, "\talice "));
  const auto records = list();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].account, "Alice");
}

TEST_F(StorageRememberedAccounts, FailuresAreReportedAndWriteNothing) {
  // The triggers make SQLite refuse the statement itself, and their message must arrive behind the
  // store's own prefix.
  raw("CREATE TRIGGER no_insert BEFORE INSERT ON remembered_accounts BEGIN SELECT RAISE(ABORT, 'refused by test'); END;"
      "CREATE TRIGGER no_delete BEFORE DELETE ON remembered_accounts BEGIN SELECT RAISE(ABORT, 'refused by test'); "
      "END;");
  EXPECT_EQ(error_of(upsert_remembered_account(f_.scope, {"a", "pw"})), "upsert failed: refused by test");
  // A delete trigger fires once for each row to be deleted, so without a matching row the delete
  // would succeed. The insert trigger has to go first to let that row in.
  exec_sql(f_.shared_db(),
           "DROP TRIGGER no_insert; INSERT INTO remembered_accounts VALUES ('a', 'pw', NULL, NULL, NULL, 1)");
  EXPECT_EQ(error_of(delete_remembered_account(f_.scope, "a")), "delete failed: refused by test");

  // Only the copy gets the unusable key path, so f_.scope keeps working. Sealing comes before the
  // write, and its failure must leave no row behind.
  StorageScope broken = f_.scope;
  broken.protector = platform::make_key_file_protector(f_.shared_db() / "key");  // below a file: cannot be made
  EXPECT_TRUE(error_of(upsert_remembered_account(broken, {"new", "pw"})).starts_with("protect stored value failed: "));
  EXPECT_EQ(query_text(f_.shared_db(), "SELECT count(*) FROM remembered_accounts WHERE account = 'new'"), "0");
}

// A folder cannot be created below a plain file, so opening fails for all three operations alike
// and each passes the text on unchanged.
TEST_F(StorageRememberedAccounts, OpenFailuresReachTheCaller) {
  std::ofstream(f_.root() / "file") << "x";
  f_.scope.app_data_dir = f_.root() / "file" / "data";
  for (const auto& error :
       {error_of(load_remembered_accounts(f_.scope)), error_of(upsert_remembered_account(f_.scope, {"a", "pw"})),
        error_of(delete_remembered_account(f_.scope, "a"))})
    EXPECT_TRUE(error.starts_with("create app_data_dir failed: ")) << error;
}

// Another connection (another instance of the program) holds the write lock.
class HeldWriteLock {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, and the open
  // transaction holds it until release().
  explicit HeldWriteLock(const std::filesystem::path& db_file) {
    sqlite3_open(db_file.c_str(), &db_);
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  }
  ~HeldWriteLock() { release(); }
  // May be called twice: the handle is cleared, so the destructor does nothing after an earlier
  // release.
  void release() {
    if (!db_) return;
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST_F(StorageRememberedAccounts, WritesWaitForAnotherWriter) {
  // Creates the file and the table before the lock is taken. Otherwise the upsert would have to
  // create them under the lock and could fail while opening instead of while writing.
  ASSERT_TRUE(load_remembered_accounts(f_.scope));
  HeldWriteLock lock(f_.shared_db());
  // Timed from before the releaser starts, so a slow start of this thread cannot eat
  // into the 300 ms the lock is held.
  const auto start = std::chrono::steady_clock::now();
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    lock.release();
  });
  const auto written = upsert_remembered_account(f_.scope, {"a", "pw"});
  const auto waited = std::chrono::steady_clock::now() - start;
  // Nothing between the thread's start and this join may leave the test early, as destroying a
  // std::thread that was not joined ends the program. It also ensures that release() is over
  // before the lock's destructor looks at the same handle.
  releaser.join();
  EXPECT_TRUE(written) << written.error();
  // The lock is held for at least 300 ms, so a shorter wait would mean the write did not meet it.
  // The 50 ms below that are slack.
  EXPECT_GE(waited, std::chrono::milliseconds(250));
}

// The lock is held until the end of the test, so the write can only end by its busy timeout of
// 5000 ms. The lower bound of 4900 ms shows that it really kept trying.
TEST_F(StorageRememberedAccounts, WritesGiveUpAfterFiveSeconds) {
  ASSERT_TRUE(load_remembered_accounts(f_.scope));
  HeldWriteLock lock(f_.shared_db());
  const auto start = std::chrono::steady_clock::now();
  const auto written = upsert_remembered_account(f_.scope, {"a", "pw"});
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(error_of(written), "upsert failed: database is locked");
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  // SQLite adds up the sleeps it asked for, so a busy machine stretches the five seconds
  // by each sleep's late wake-up (some fifty of them): 9 s leaves room for that and still
  // tells the limit from a longer one.
  EXPECT_LT(waited, std::chrono::seconds(9));
}

}  // namespace
}  // namespace quillo::storage
