// The storage commands as the dispatcher calls them: through the application,
// its identifier's data folder and its registered instance profile.
#include "storage/storage_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/headless/headless_backend.h"
#include "storage_fixture.h"

namespace quillo::storage {
namespace {

using test::database_bytes;
using test::error_of;
using test::value_of;

// Also the name of the application's folder below XDG_DATA_HOME, which data_dir() relies on.
constexpr const char* kIdentifier = "com.vellik.quillo.desktop";

class StorageCommands : public ::testing::Test {
 protected:
  // Points the data folder into a temporary one before the application is built, so no command
  // touches the real user's files. The old value is copied to a string, because the pointer from
  // getenv may not outlive the setenv that follows.
  void SetUp() override {
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_xdg_ = old;
    setenv("XDG_DATA_HOME", temp_.path().c_str(), 1);
    auto app = platform::AppBuilder().build(std::make_unique<platform::headless::HeadlessBackend>(),
                                            {"奎洛", "1.4.3", kIdentifier}, {});
    ASSERT_TRUE(app);
    app_ = std::move(*app);
  }
  // A variable that was not set before has to be unset again; setting it to an empty text would be
  // a different state for whatever runs next in this process.
  void TearDown() override { old_xdg_ ? setenv("XDG_DATA_HOME", old_xdg_->c_str(), 1) : unsetenv("XDG_DATA_HOME"); }

  std::filesystem::path data_dir() const { return temp_.path() / kIdentifier; }
  // Gives the application the profile its storage commands look up, so it comes before any command
  // that opens a key/value file. The default profile gets no folder; others get profiles/<id>
  // below the data folder.
  void register_profile(const std::string& id) {
    StorageProfile profile{id, std::nullopt};
    if (id != "default") profile.profile_dir = data_dir() / "profiles" / id;
    app_->manage(std::make_shared<StorageProfile>(profile));
  }

  // Members are destroyed in reverse order, so the application goes before the folder its files
  // lie in.
  quillo::testing::TempDir temp_;
  std::optional<std::string> old_xdg_;
  std::unique_ptr<platform::App> app_;
};

// The key is stored trimmed: written with spaces around it, it is read and removed without them.
// The JSON value is plain text to the store and comes back character for character.
TEST_F(StorageCommands, DefaultProfileUsesTheSharedFile) {
  register_profile("default");
  ASSERT_TRUE(set_auth_storage_value(*app_, " ui_main_window_size_ ", R"({"width":400,"height":600})"));
  ASSERT_TRUE(set_auth_storage_value(*app_, "zq_token", "tok-SECRET-1"));
  EXPECT_EQ(value_of(read_app_storage_value(*app_, "ui_main_window_size_")),
            std::optional<std::string>(R"({"width":400,"height":600})"));
  ASSERT_TRUE(remove_auth_storage_key(*app_, "ui_main_window_size_"));
  EXPECT_EQ(list_auth_storage_entries(*app_), nlohmann::json::parse(R"([{"key":"zq_token","value":"tok-SECRET-1"}])"));

  // The default profile's values go into the same file as the accounts, sealed, and no profiles
  // folder is made for it.
  const auto shared = data_dir() / "remembered_accounts.sqlite3";
  EXPECT_EQ(database_bytes(shared).find("tok-SECRET-1"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "profiles"));
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "data_protection.key"));
}

// A named profile separates only the key/value data. The accounts still go to the shared file,
// which must not even get an app_storage_kv table.
TEST_F(StorageCommands, OtherProfilesKeepTheirOwnKeyValueFile) {
  register_profile("instance-3");
  ASSERT_TRUE(set_auth_storage_value(*app_, "k", "v"));
  ASSERT_TRUE(upsert_remembered_account(*app_, {" zoe ", "pw-SECRET-2", "9", std::nullopt, "Zoe"}));

  const auto own = data_dir() / "profiles" / "instance-3" / "app_storage.sqlite3";
  EXPECT_EQ(test::query_text(own, "SELECT key FROM app_storage_kv"), "k");
  const auto shared = data_dir() / "remembered_accounts.sqlite3";
  EXPECT_EQ(test::query_text(shared, "SELECT count(*) FROM sqlite_master WHERE name = 'app_storage_kv'"), "0");

  auto listed = list_remembered_accounts(*app_);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  const auto& record = (*listed)[0];
  EXPECT_EQ(record["account"], "zoe");
  EXPECT_EQ(record["password"], "pw-SECRET-2");
  EXPECT_EQ(record["uid"], "9");
  EXPECT_EQ(record["avatar"], nullptr);
  EXPECT_EQ(record["name"], "Zoe");
  EXPECT_TRUE(record["updated_at_ms"].is_number_integer());
  // The commands stamp rows from the real clock, so the time can only be checked to within a
  // minute. Present-day milliseconds are far below 2^53, so the conversion to double loses
  // nothing.
  EXPECT_NEAR(record["updated_at_ms"].get<double>(), static_cast<double>(unix_time_ms()), 60'000.0);
  EXPECT_EQ(database_bytes(shared).find("pw-SECRET-2"), std::string::npos);

  // Commands trim the account as the store does, so a trailing newline still finds zoe.
  ASSERT_TRUE(delete_remembered_account(*app_, "zoe\n"));
  EXPECT_EQ(list_remembered_accounts(*app_), nlohmann::json::array());
}

// The blank check comes before the profile lookup and before any file is opened. A read of a blank
// key gives no value rather than an error.
TEST_F(StorageCommands, BlankKeysAndAccountsTouchNothing) {
  // Not even a profile needs to be registered for them.
  EXPECT_EQ(error_of(set_auth_storage_value(*app_, "  ", "v")), "key is required");
  EXPECT_TRUE(remove_auth_storage_key(*app_, "\t"));
  EXPECT_EQ(value_of(read_app_storage_value(*app_, "\u3000")), std::nullopt);
  EXPECT_EQ(error_of(upsert_remembered_account(*app_, {" ", "pw"})), "account is required");
  EXPECT_TRUE(delete_remembered_account(*app_, ""));
  EXPECT_FALSE(std::filesystem::exists(data_dir()));
}

TEST_F(StorageCommands, UnresolvableDataFolderIsReported) {
  register_profile("default");
  const char* old_home = std::getenv("HOME");
  // Copied for the same reason as in SetUp, and kept optional so that a HOME that was never set
  // stays unset.
  const std::optional<std::string> home = old_home ? std::optional<std::string>(old_home) : std::nullopt;
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  // The application was built while the folder could be resolved, so these failures show that the
  // environment is read at the time of the call. Both answers are collected first and checked only
  // after HOME is back; TearDown restores the other variable.
  const auto error = error_of(list_remembered_accounts(*app_));
  const auto kv_error = error_of(list_auth_storage_entries(*app_));
  if (home) setenv("HOME", home->c_str(), 1);
  EXPECT_TRUE(error.starts_with("resolve app_data_dir failed: ")) << error;
  // Accounts and key/value entries find the data folder the same way, so the text must not differ
  // between them.
  EXPECT_EQ(kv_error, error);
}

}  // namespace
}  // namespace quillo::storage
