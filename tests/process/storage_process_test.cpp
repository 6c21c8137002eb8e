// Storage, instance slots and the dispatcher's texts through the real executable.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "support/shell_process.h"
#include "support/temp_dir.h"

namespace quillo {
namespace {

using nlohmann::json;
using testing::ShellProcess;

// Checks what the executable stores, how it words its errors and how copies that share one home
// get along. The tests talk to one or more running processes by command and, where a reply cannot
// prove the point, look at the database files themselves. Copies started in the same home each
// take a slot with its own id, while remembered accounts are common to them. This helper waits for
// ready but only records a failure, so the caller gets the process either way.
std::unique_ptr<ShellProcess> start(const std::filesystem::path& home) {
  auto shell = std::make_unique<ShellProcess>(QUILLO_BINARY, home);
  EXPECT_FALSE(shell->next_of("ready").is_null()) << shell->stderr_text();
  return shell;
}

using testing::ok;

using testing::error;

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StorageProcess, KeyValueAndAccountRoundTrips) {
  testing::TempDir home;
  auto shell = start(home.path());
  EXPECT_EQ(ok(shell->invoke("list_auth_storage_entries")), json::array());
  // The key is trimmed before it is stored, the value is kept with its blanks, as the listing
  // below shows.
  ok(shell->invoke("set_auth_storage_value", {{"key", " access_token "}, {"value", "  tok-SECRET-1  "}}));
  ok(shell->invoke("set_auth_storage_value", {{"key", "theme"}, {"value", ""}}));
  EXPECT_EQ(ok(shell->invoke("list_auth_storage_entries")),
            (json{{{"key", "access_token"}, {"value", "  tok-SECRET-1  "}}, {{"key", "theme"}, {"value", ""}}}));
  EXPECT_EQ(error(shell->invoke("set_auth_storage_value", {{"key", "  "}, {"value", "x"}})), "key is required");
  ok(shell->invoke("remove_auth_storage_key", {{"key", "theme"}}));
  // Removing a blank key succeeds and does nothing, whereas setting one is an error.
  ok(shell->invoke("remove_auth_storage_key", {{"key", " "}}));
  EXPECT_EQ(ok(shell->invoke("list_auth_storage_entries")).size(), 1u);

  for (int i = 1; i <= 22; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // distinct update times order the list
    ok(shell->invoke("upsert_remembered_account", {{"record",
                                                    {{"account", " user" + std::to_string(i) + " "},
                                                     {"password", "pw-SECRET-" + std::to_string(i)},
                                                     {"uid", nullptr},
                                                     {"avatar", nullptr},
                                                     {"name", nullptr}}}}));
  }
  // Of the 22 accounts the two oldest, user1 and user2, are no longer listed.
  const json accounts = ok(shell->invoke("list_remembered_accounts"));
  ASSERT_EQ(accounts.size(), 20u);  // the 20 newest
  EXPECT_EQ(accounts[0]["account"], "user22");
  EXPECT_EQ(accounts[0]["password"], "pw-SECRET-22");
  ok(shell->invoke("delete_remembered_account", {{"account", " user22 "}}));
  ok(shell->invoke("delete_remembered_account", {{"account", ""}}));
  EXPECT_EQ(ok(shell->invoke("list_remembered_accounts"))[0]["account"], "user21");
  EXPECT_EQ(error(shell->invoke("upsert_remembered_account", {{"record", {{"account", "a"}}}})),
            "invalid args `record` for command `upsert_remembered_account`: missing field `password`");
  // The process has to be gone before its files are read, so that they are no longer being
  // written.
  shell->close_input();
  EXPECT_EQ(shell->wait(), 0);

  // No secret sits in the clear in either database file or its journal.
  const auto data = home.path() / "data" / "com.vellik.quillo.desktop";
  std::string bytes;
  // Matching a part of the name also takes in files that sit beside a database and add a suffix to
  // its name.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
    if (entry.path().string().find(".sqlite3") != std::string::npos) bytes += file_bytes(entry.path());
  ASSERT_FALSE(bytes.empty());
  // Account names are stored readable, so finding one proves that the search looks at real data.
  // Without that, the missing "SECRET", which is part of the token and of all 22 passwords, would
  // prove nothing.
  EXPECT_NE(bytes.find("user21"), std::string::npos);
  EXPECT_EQ(bytes.find("SECRET"), std::string::npos);
}

TEST(StorageProcess, DispatcherTexts) {
  testing::TempDir home;
  auto shell = start(home.path());
  struct Case {
    const char* cmd;
    json args;
    const char* error;
  };
  // The first row shows that command names are case-sensitive. The count 9223372036854775808 is
  // one more than the largest signed 64-bit number, so it is an integer but out of range, and gets
  // a text of its own.
  const Case cases[] = {
      {"Get_app_instance_profile", json::object(), "Command Get_app_instance_profile not found"},
      {"set_main_tray_icon_visible", json::object(),
       "invalid args `visible` for command `set_main_tray_icon_visible`: command set_main_tray_icon_visible missing "
       "required key visible"},
      {"set_main_tray_unread_count",
       {{"count", 2.5}},
       "invalid args `count` for command `set_main_tray_unread_count`: invalid type: floating point `2.5`, expected "
       "i64"},
      {"set_main_tray_unread_count",
       {{"count", "3"}},
       "invalid args `count` for command `set_main_tray_unread_count`: invalid type: string \"3\", expected i64"},
      {"set_main_tray_unread_count",
       {{"count", 9223372036854775808ull}},
       "invalid args `count` for command `set_main_tray_unread_count`: invalid value: integer `9223372036854775808`, "
       "expected i64"},
      {"set_auth_storage_value", {{"key", "  "}, {"value", "v"}}, "key is required"},
      {"upsert_remembered_account", {{"record", {{"account", " "}, {"password", "p"}}}}, "account is required"},
  };
  for (const auto& c : cases) EXPECT_EQ(error(shell->invoke(c.cmd, c.args)), c.error) << c.cmd;
  EXPECT_EQ(ok(shell->invoke("set_main_tray_unread_count", {{"count", -5}})), json(nullptr));
  EXPECT_EQ(ok(shell->invoke("get_app_instance_profile")), (json{{"id", "default"}, {"isDefault", true}}));
  // Blank removals touch no database.
  const auto shared = home.path() / "data" / "com.vellik.quillo.desktop" / "remembered_accounts.sqlite3";
  // last_write_time throws for a missing file, so a default time stands for "not there". Equal
  // times then mean that the file was neither created nor written by the two removals.
  const auto before =
      std::filesystem::exists(shared) ? std::filesystem::last_write_time(shared) : std::filesystem::file_time_type();
  ok(shell->invoke("delete_remembered_account", {{"account", "  "}}));
  ok(shell->invoke("remove_auth_storage_key", {{"key", "\t"}}));
  const auto after =
      std::filesystem::exists(shared) ? std::filesystem::last_write_time(shared) : std::filesystem::file_time_type();
  EXPECT_EQ(before, after);
}

TEST(StorageProcess, TwentySlotsThenTheTwentyFirstFails) {
  testing::TempDir home;
  std::vector<std::unique_ptr<ShellProcess>> shells;
  // All 21 are started before any is waited for, so they compete for the slots and any of them may
  // lose. The start helper does not fit here, as it counts a missing ready as a failure.
  for (int i = 0; i < 21; ++i) shells.push_back(std::make_unique<ShellProcess>(QUILLO_BINARY, home.path()));
  std::set<std::string> ids;
  int failed = -1;
  for (int i = 0; i < 21; ++i) {
    // A null message means the process ended without getting ready; just one may do so.
    if (shells[i]->next_of("ready").is_null()) {
      EXPECT_EQ(failed, -1) << "a second copy failed";
      failed = i;
      continue;
    }
    ids.insert(ok(shells[i]->invoke("get_app_instance_profile"))["id"].get<std::string>());
  }
  EXPECT_EQ(ids.size(), 20u);
  EXPECT_TRUE(ids.contains("default") && ids.contains("instance-20"));
  ASSERT_NE(failed, -1);
  EXPECT_EQ(shells[failed]->wait(), 101);
  EXPECT_NE(shells[failed]->stderr_text().find(
                "Failed to setup app: 已达到最多 20 个桌面端多开实例，请关闭不需要的窗口后重试"),
            std::string::npos)
      << shells[failed]->stderr_text();

  // A killed holder frees its slot for the next copy.
  int killed = -1;
  // Picks the lowest index that holds a slot: 0, or 1 if copy 0 was the one that failed.
  for (int i = 0; i < 21 && killed < 0; ++i)
    if (i != failed) killed = i;
  // The id is asked for before the kill, since the process cannot answer afterwards.
  const std::string freed = [&] {
    for (int i = 0; i < 21; ++i) {
      if (i == failed) continue;
      auto id = ok(shells[i]->invoke("get_app_instance_profile"))["id"].get<std::string>();
      if (i == killed) return id;
    }
    return std::string();
  }();
  // The process gets no chance to tidy up, so its slot must come free without its help. The other
  // 19 are still running, which leaves this slot as the only one the new copy can get.
  shells[killed]->kill_now();
  auto next = start(home.path());
  EXPECT_EQ(ok(next->invoke("get_app_instance_profile"))["id"], freed);
}

TEST(StorageProcess, TwoInstancesWritingTheSharedStoreLoseNothing) {
  testing::TempDir home;
  auto first = start(home.path());
  auto second = start(home.path());
  // Two writers with 10 accounts each make 20, exactly as many as the store keeps. A higher number
  // would push out old accounts and look like lost writes.
  constexpr int kEach = 10;
  auto writer = [](ShellProcess& shell, const std::string& prefix) {
    for (int i = 0; i < kEach; ++i)
      ok(shell.invoke("upsert_remembered_account",
                      {{"record", {{"account", prefix + std::to_string(i)}, {"password", "p"}}}}));
  };
  // Each thread talks to its own process, so the writes meet only in the shared database. Both are
  // joined before the listing, which reads the accounts of both through the first process.
  std::thread a([&] { writer(*first, "a"); });
  std::thread b([&] { writer(*second, "b"); });
  a.join();
  b.join();
  const json accounts = ok(first->invoke("list_remembered_accounts"));
  std::set<std::string> names;
  for (const auto& account : accounts) names.insert(account["account"].get<std::string>());
  EXPECT_EQ(names.size(), 2u * kEach);
}

}  // namespace
}  // namespace quillo
