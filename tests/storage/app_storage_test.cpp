// The key/value store: single read, list, and the set/remove write contract.
#include "storage/app_storage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "storage_fixture.h"

namespace quillo::storage {
namespace {

using test::database_bytes;
using test::error_of;
using test::exec_sql;
using test::query_text;
using test::ScopeFixture;
using test::value_of;

// Each test on a profile of its own, so the process-wide connection follows it.
class StorageKeyValue : public ::testing::Test {
 protected:
  // The fixture starts without a profile because profile() is a method of f_ itself and can only
  // be called once f_ exists.
  StorageKeyValue() : f_(std::nullopt) { f_.scope.profile = f_.profile("instance-7"); }
  // Lets tests open the database behind the store's back, so the name has to match the file the
  // store creates.
  std::filesystem::path db_file() const { return *f_.scope.profile->profile_dir / "app_storage.sqlite3"; }
  std::vector<StorageEntry> entries() { return load_app_storage_entries(f_.scope).value(); }
  void raw(const std::string& sql) {
    ASSERT_TRUE(app_storage_connection(f_.scope));  // makes the file and table
    // Goes straight to the file, past key trimming and sealing, so tests can plant rows the store
    // would not write itself. The connection above is a temporary given back at the end of its
    // statement; keeping it would block later store calls.
    exec_sql(db_file(), sql);
  }
  ScopeFixture f_;
};

TEST_F(StorageKeyValue, KeysAreTrimmedValuesAreNot) {
  ASSERT_TRUE(set_app_storage_value(f_.scope, "  theme\t", "  dark  "));
  EXPECT_EQ(value_of(read_app_storage_value(f_.scope, "theme")), std::optional<std::string>("  dark  "));
  // Trimming covers Unicode blanks as well: U+3000 in front and a newline behind still find
  // "theme".
  EXPECT_EQ(value_of(read_app_storage_value(f_.scope, "\u3000theme\n")), std::optional<std::string>("  dark  "));
  EXPECT_EQ(entries(), (std::vector<StorageEntry>{{"theme", "  dark  "}}));

  ASSERT_TRUE(remove_app_storage_key(f_.scope, " theme\u00a0"));
  EXPECT_EQ(value_of(read_app_storage_value(f_.scope, "theme")), std::nullopt);
  // Removing a key that was not stored counts as success, so callers need not check first.
  EXPECT_TRUE(remove_app_storage_key(f_.scope, "never-set"));
  EXPECT_TRUE(entries().empty());
}

// A listing reuses a value this process sealed or opened only while the row holds
// the very text it came from: whatever another writer stores shows at once.
TEST_F(StorageKeyValue, ListingsSeeWhatAnotherWriterStored) {
  // Sorted by key so that the comparisons do not depend on the order in which rows are listed.
  const auto sorted = [](std::vector<StorageEntry> list) {
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.key < b.key; });
    return list;
  };
  ASSERT_TRUE(set_app_storage_value(f_.scope, "token", "mine"));
  ASSERT_TRUE(set_app_storage_value(f_.scope, "gone", "soon"));
  EXPECT_EQ(sorted(entries()), (std::vector<StorageEntry>{{"gone", "soon"}, {"token", "mine"}}));

  // Keeps the sealed text of "mine" as it stands in the row, to be written back later as another
  // writer could.
  const std::string mine = query_text(db_file(), "SELECT value FROM app_storage_kv WHERE key = 'token'");
  // Sealed with the same scope, so the value can be opened, but the row no longer holds the text
  // this process wrote; listing "mine" now would mean a stale value was reused.
  raw("UPDATE app_storage_kv SET value = '" + protect_stored_value(f_.scope, "theirs").value() +
      "' WHERE key = 'token'");
  raw("DELETE FROM app_storage_kv WHERE key = 'gone'");
  raw("INSERT INTO app_storage_kv VALUES ('new', 'plain')");
  EXPECT_EQ(sorted(entries()), (std::vector<StorageEntry>{{"new", "plain"}, {"token", "theirs"}}));

  raw("UPDATE app_storage_kv SET value = '" + mine + "' WHERE key = 'token'");
  // The same sealed text opens under a different key as well, so sealing is not bound to the key
  // it was stored with.
  raw("INSERT INTO app_storage_kv VALUES ('gone', '" + mine + "')");
  EXPECT_EQ(sorted(entries()), (std::vector<StorageEntry>{{"gone", "mine"}, {"new", "plain"}, {"token", "mine"}}));
  ASSERT_TRUE(remove_app_storage_key(f_.scope, "token"));
  EXPECT_EQ(sorted(entries()), (std::vector<StorageEntry>{{"gone", "mine"}, {"new", "plain"}}));
}

TEST_F(StorageKeyValue, EmptyValueIsAValue) {
  ASSERT_TRUE(set_app_storage_value(f_.scope, "k", ""));
  // An empty optional means the key is missing, so a stored empty string must come back as a
  // present value.
  EXPECT_EQ(value_of(read_app_storage_value(f_.scope, "k")), std::optional<std::string>(""));
}

TEST_F(StorageKeyValue, SetReplacesAndLetterCaseCounts) {
  ASSERT_TRUE(set_app_storage_value(f_.scope, "Token", "a"));
  ASSERT_TRUE(set_app_storage_value(f_.scope, "token", "b"));
  ASSERT_TRUE(set_app_storage_value(f_.scope, "token", "c"));
  auto list = entries();
  std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.key < b.key; });
  // Three writes leave two rows: the second "token" replaced the first, while "Token" is a key of
  // its own.
  EXPECT_EQ(list, (std::vector<StorageEntry>{{"Token", "a"}, {"token", "c"}}));
}

// A default nlohmann json dumps as null, so a conversion that only appends entries would not give
// an array here.
TEST_F(StorageKeyValue, EmptyTableListsAsEmptyArray) { EXPECT_EQ(to_json(entries()).dump(), "[]"); }

TEST(StorageKeyValueBlank, BlankKeysTouchNothing) {
  ScopeFixture f;
  std::ofstream(f.root() / "file") << "x";
  f.scope.app_data_dir = f.root() / "file" / "data";  // any open would fail
  // Mixes ASCII and Unicode blanks, each of which trims down to nothing. Read and remove treat
  // such a key as one that is absent, while set has to refuse it, since it would have nowhere to
  // store the value.
  for (const char* key : {"", " ", "\t\r\n", "\u3000\u2028", "\u00a0 \u205f"}) {
    EXPECT_EQ(value_of(read_app_storage_value(f.scope, key)), std::nullopt) << key;
    EXPECT_TRUE(remove_app_storage_key(f.scope, key)) << key;
    EXPECT_EQ(error_of(set_app_storage_value(f.scope, key, "v")), "key is required") << key;
  }
}

TEST(StorageKeyValueBlank, OpenFailuresReachTheCaller) {
  ScopeFixture f(std::nullopt);
  f.scope.profile = f.profile("instance-9");
  // A folder under the database's name cannot be opened as a file, so each of the four operations
  // below fails at the open step, before any statement runs.
  std::filesystem::create_directories(*f.scope.profile->profile_dir / "app_storage.sqlite3");
  for (auto error :
       {error_of(read_app_storage_value(f.scope, "k")), error_of(load_app_storage_entries(f.scope)),
        error_of(set_app_storage_value(f.scope, "k", "v")), error_of(remove_app_storage_key(f.scope, "k"))})
    EXPECT_TRUE(error.starts_with("open storage sqlite failed: ")) << error;
}

TEST_F(StorageKeyValue, RowsThatAreNotTextFailTheReads) {
  struct Case {
    const char* insert;
    const char* key;
    const char* read_error;  // nullptr: the single read of `key` is not affected
    const char* list_error;
  };
  // The column index depends on the query: the single read selects only the value, at index 0,
  // while the listing selects key and value, so there the value is at index 1. In 61 FF 62 the
  // first invalid byte is FF, hence byte 1.
  const Case cases[] = {
      {"INSERT INTO app_storage_kv VALUES ('blob', X'0102')", "blob",
       "decode kv single row failed: invalid column type BLOB at index 0, name value",
       "map kv row failed: invalid column type BLOB at index 1, name value"},
      {"INSERT INTO app_storage_kv VALUES ('bad-utf8', CAST(X'61FF62' AS TEXT))", "bad-utf8",
       "decode kv single row failed: invalid column type TEXT at index 0, name value: invalid utf-8 sequence at byte 1",
       "map kv row failed: invalid column type TEXT at index 1, name value: invalid utf-8 sequence at byte 1"},
      {"INSERT INTO app_storage_kv VALUES (X'00FF', 'v')", "x", nullptr,
       "map kv row failed: invalid column type BLOB at index 0, name key"},
  };
  for (const auto& c : cases) {
    // Leaves one bad row per case, so the error cannot come from the row of the case before.
    raw("DELETE FROM app_storage_kv");
    raw(c.insert);
    if (c.read_error) {
      EXPECT_EQ(error_of(read_app_storage_value(f_.scope, c.key)), c.read_error);
    }
    // Unlike a value that cannot be decrypted, a row of the wrong type fails the whole listing.
    EXPECT_EQ(error_of(load_app_storage_entries(f_.scope)), c.list_error);
  }
}

TEST_F(StorageKeyValue, ClearStoredValuesReadUnchangedForeignOnesAreSkipped) {
  // Text without the sealing prefix is handed back as it is, so rows stored in the clear stay
  // readable.
  raw("INSERT INTO app_storage_kv VALUES ('legacy', 'plain text')");
  EXPECT_EQ(value_of(read_app_storage_value(f_.scope, "legacy")), std::optional<std::string>("plain text"));
  EXPECT_EQ(entries(), (std::vector<StorageEntry>{{"legacy", "plain text"}}));

  ScopeFixture other_user;
  // Sealed by another fixture's protector, so it carries the right prefix but cannot be opened
  // with the key of f_.
  const std::string foreign = protect_stored_value(other_user.scope, "their token").value();
  raw("INSERT INTO app_storage_kv VALUES ('foreign', '" + foreign + "')");
  // The single read reports the failure, because the caller asked for this very key and must not
  // take it for a missing one.
  EXPECT_TRUE(error_of(read_app_storage_value(f_.scope, "foreign"))
                  .starts_with("decode kv single row failed: unprotect stored value failed: decrypt failed: "));
  // The listing leaves the unreadable row out instead of failing for good ...
  EXPECT_EQ(entries(), (std::vector<StorageEntry>{{"legacy", "plain text"}}));
  EXPECT_EQ(value_of(read_app_storage_value(f_.scope, "legacy")), std::optional<std::string>("plain text"));
  // ... and the next write of that key heals it.
  ASSERT_TRUE(set_app_storage_value(f_.scope, "foreign", "mine now"));
  EXPECT_EQ(entries(), (std::vector<StorageEntry>{{"legacy", "plain text"}, {"foreign", "mine now"}}));
}

TEST_F(StorageKeyValue, ValuesNeverReachTheDiskInTheClear) {
  const std::string secret = "tok-3f9a7c-refresh-SECRET";
  ASSERT_TRUE(set_app_storage_value(f_.scope, "zq_refresh_token", secret));
  ASSERT_TRUE(set_app_storage_value(f_.scope, "zq_access_token", "acc-77d1-SECRET"));
  // Searches the raw bytes rather than query answers, so a clear copy left elsewhere in them would
  // be found too.
  const std::string bytes = database_bytes(db_file());
  EXPECT_NE(bytes.find("zq_refresh_token"), std::string::npos);  // keys stay readable: the search works
  EXPECT_EQ(bytes.find(secret), std::string::npos);
  EXPECT_EQ(bytes.find("acc-77d1-SECRET"), std::string::npos);
  EXPECT_TRUE(
      query_text(db_file(), "SELECT value FROM app_storage_kv WHERE key = 'zq_refresh_token'").starts_with("qp1:"));
  EXPECT_EQ(value_of(read_app_storage_value(f_.scope, "zq_refresh_token")), std::optional<std::string>(secret));
}

TEST_F(StorageKeyValue, AwkwardTextsSurviveTheJsonAnswer) {
  // Quotes, backslashes and control characters test the JSON escaping, and the SQL fragments would
  // damage the table if keys or values were pasted into statements.
  const std::vector<StorageEntry> written = {
      {"quote\"back\\slash", "line\nbreak\ttab\x01\x1f"},
      {"键", "值 ünïcode 😀"},
      {"sql'; DROP TABLE app_storage_kv; --", "' OR 1=1 --"},
  };
  for (const auto& e : written) ASSERT_TRUE(set_app_storage_value(f_.scope, e.key, e.value));
  // Dumping and parsing again compares what a receiver of the JSON would see, not just the entries
  // in memory.
  const auto answer = nlohmann::json::parse(to_json(entries()).dump());
  ASSERT_EQ(answer.size(), written.size());
  for (const auto& e : written) {
    auto found = std::find_if(answer.begin(), answer.end(), [&](auto& item) { return item["key"] == e.key; });
    ASSERT_NE(found, answer.end()) << e.key;
    EXPECT_EQ(*found, (nlohmann::json{{"key", e.key}, {"value", e.value}}));
  }
}

TEST_F(StorageKeyValue, StatementFailuresAreReported) {
  // The triggers let the open succeed and make only the statement itself fail, so the message must
  // carry the statement's own lead and SQLite's text.
  raw("CREATE TRIGGER no_insert BEFORE INSERT ON app_storage_kv BEGIN SELECT RAISE(ABORT, 'refused by test'); END;"
      "CREATE TRIGGER no_delete BEFORE DELETE ON app_storage_kv BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
  EXPECT_EQ(error_of(set_app_storage_value(f_.scope, "k", "v")), "set kv failed: refused by test");
  // A row trigger for DELETE fires only when a row matches, so "k" has to exist; the insert
  // trigger must go first to let it in.
  exec_sql(db_file(), "DROP TRIGGER no_insert; INSERT INTO app_storage_kv VALUES ('k', 'v')");
  EXPECT_EQ(error_of(remove_app_storage_key(f_.scope, "k")), "remove kv failed: refused by test");
}

TEST_F(StorageKeyValue, FailedProtectionLeavesTheTableAlone) {
  ASSERT_TRUE(set_app_storage_value(f_.scope, "k", "old"));
  // A copy of the scope reaches the same database with a different protector, so only sealing can
  // fail.
  StorageScope broken = f_.scope;
  broken.protector = platform::make_key_file_protector(db_file() / "key");  // below a file: cannot be made
  auto refused = set_app_storage_value(broken, "k", "new");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("protect stored value failed: ")) << refused.error();
  // Sealing comes before the write, so a failure there leaves the old value in place.
  EXPECT_EQ(value_of(read_app_storage_value(f_.scope, "k")), std::optional<std::string>("old"));
}

TEST_F(StorageKeyValue, WritesWaitForAReaderHoldingTheConnection) {
  auto held = app_storage_connection(f_.scope);
  ASSERT_TRUE(held);
  // Runs on its own thread because the call blocks for as long as this one holds the connection.
  auto write = std::async(std::launch::async, [&] { return set_app_storage_value(f_.scope, "k", "v"); });
  // EXPECT rather than ASSERT: returning here would destroy the future first, which waits for its
  // thread, while held still blocks that thread.
  EXPECT_EQ(write.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // Overwriting the result with a failure destroys the connection it held, which lets the waiting
  // write go on.
  held = fail("released");
  ASSERT_EQ(write.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(write.get());
  EXPECT_EQ(value_of(read_app_storage_value(f_.scope, "k")), std::optional<std::string>("v"));
}

}  // namespace
}  // namespace quillo::storage
