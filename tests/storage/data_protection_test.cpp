// Secrets at rest: the key file protector.
#include "platform/os/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <barrier>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/base64.h"
#include "support/temp_dir.h"

namespace quillo::platform {
namespace {

using quillo::testing::TempDir;

// Seals and opens texts with a key kept in a file, and checks what happens to the texts, the key
// file and its folder. Tests build protectors on paths inside a temporary folder, and several
// build a second one on the same path, so the two share nothing but the file. Sealed values start
// with "qp1:" followed by base64; what does not have that shape counts as clear text and comes
// back unchanged. The helper below lists a folder to show that the key is the only thing left in
// it.
std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

TEST(StorageDataProtection, RoundTripsAnyTextWithoutShowingIt) {
  TempDir dir;
  auto protector = make_key_file_protector(dir.path() / "k" / "key");
  // The explicit length of 10 keeps the part after the nul, and a text that already starts with
  // the prefix is sealed like any other, so it comes back whole.
  const std::string cases[] = {"",
                               "hunter2",
                               "密码 with ünïcode",
                               std::string("nul\0inside", 10),
                               std::string(10'000, 'x'),
                               "qp1:looks protected already"};
  for (const auto& clear : cases) {
    auto sealed = protector->protect(clear);
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_TRUE(sealed->starts_with("qp1:"));
    // The empty string is found in every text, and very short ones could turn up by chance in the
    // base64.
    if (clear.size() > 3) {
      EXPECT_EQ(sealed->find(clear), std::string::npos);
    }
    auto back = protector->unprotect(*sealed);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, clear);
  }
  // A fresh nonce each time: equal secrets do not show as equal columns.
  EXPECT_NE(protector->protect("same"), protector->protect("same"));
}

TEST(StorageDataProtection, ClearTextPassesThroughWithoutAKey) {
  TempDir dir;
  const auto key_file = dir.path() / "key";
  auto protector = make_key_file_protector(key_file);
  // Each misses one mark of a sealed value: no prefix, prefix in capitals, nothing behind it,
  // invalid base64, or too few bytes once decoded.
  const std::string cases[] = {"",
                               "plain",
                               "qp1",
                               "qp1:",
                               "QP1:" + base64_encode(std::string(64, 'a')),
                               "qp1:not base64!",
                               "qp1:" + base64_encode("too short for a sealed value")};
  for (const auto& stored : cases) {
    auto back = protector->unprotect(stored);
    ASSERT_TRUE(back) << stored << ": " << back.error();
    EXPECT_EQ(*back, stored);
  }
  // Passing clear text through must not create a key as a side effect.
  EXPECT_FALSE(std::filesystem::exists(key_file));
}

TEST(StorageDataProtection, KeyFileIsPrivateAndSurvivesARestart) {
  TempDir dir;
  const auto key_file = dir.path() / "app" / "key";
  // This protector is gone once the statement ends, so the later unprotect can get the key only
  // from the file.
  auto sealed = make_key_file_protector(key_file)->protect("token");
  ASSERT_TRUE(sealed) << sealed.error();

  struct stat info {};
  ASSERT_EQ(::stat(key_file.c_str(), &info), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  EXPECT_EQ(folder_names(key_file.parent_path()), std::vector<std::string>{"key"});

  // Another process of the same user reads the same file.
  EXPECT_EQ(make_key_file_protector(key_file)->unprotect(*sealed), "token");
}

TEST(StorageDataProtection, ForeignOrDamagedValuesFail) {
  TempDir dir;
  auto mine = make_key_file_protector(dir.path() / "mine");
  auto theirs = make_key_file_protector(dir.path() / "theirs");
  const std::string sealed = theirs->protect("their secret").value();

  auto foreign = mine->unprotect(sealed);
  ASSERT_FALSE(foreign);
  EXPECT_TRUE(foreign.error().starts_with("decrypt failed: ")) << foreign.error();

  std::string bytes = base64_decode(std::string_view(sealed).substr(4)).value();
  // Flips one bit in the decoded bytes and encodes them again. Damaging the base64 text itself
  // could make it invalid, and it would then pass through as clear text instead of failing.
  bytes.back() ^= 1;
  auto damaged = theirs->unprotect("qp1:" + base64_encode(bytes));
  ASSERT_FALSE(damaged);
  EXPECT_TRUE(damaged.error().starts_with("decrypt failed: ")) << damaged.error();
}

TEST(StorageDataProtection, UnusableKeyFileFailsAndIsLeftAlone) {
  TempDir dir;
  // Ten bytes where a key has 32, so the file exists but cannot serve as a key.
  const auto short_key = dir.path() / "short";
  std::ofstream(short_key) << "0123456789";
  const auto blocker = dir.path() / "file";
  std::ofstream(blocker) << "x";

  struct Case {
    std::filesystem::path key_file;
    const char* lead;
  };
  const Case cases[] = {
      {short_key, "read data protection key failed: "},
      {blocker / "key", "read data protection key failed: "},
      {dir.path(), "read data protection key failed: "},  // a folder
  };
  for (const auto& c : cases) {
    auto protector = make_key_file_protector(c.key_file);
    auto sealed = protector->protect("secret");
    ASSERT_FALSE(sealed) << c.key_file;
    EXPECT_TRUE(sealed.error().starts_with(c.lead)) << sealed.error();
    // Sealed with a working key, so the text counts as sealed and unprotect has to read its own
    // key file, which fails.
    auto opened = protector->unprotect(make_key_file_protector(dir.path() / "other")->protect("x").value());
    EXPECT_FALSE(opened);
  }
  // Still ten bytes: an unusable key is not replaced by a new one, which would make values sealed
  // under the old key unreadable.
  EXPECT_EQ(std::filesystem::file_size(short_key), 10u);
}

TEST(StorageDataProtection, TwentyStartingInstancesAgreeOnOneKey) {
  TempDir dir;
  const auto key_file = dir.path() / "app" / "key";
  constexpr int kInstances = 20;
  // Sized up front so that each thread writes only its own element and no lock is needed.
  std::vector<std::string> sealed(kInstances);
  // Holds the threads until all twenty have a protector, so their first protect calls compete to
  // create the missing key file.
  std::barrier start(kInstances);
  std::vector<std::thread> instances;
  for (int i = 0; i < kInstances; ++i) {
    instances.emplace_back([&, i] {
      auto protector = make_key_file_protector(key_file);  // each instance its own, as separate processes
      start.arrive_and_wait();
      // "failed" has no prefix, so unprotect would return it unchanged and the comparison with
      // "value 7", say, would miss.
      sealed[i] = protector->protect("value " + std::to_string(i)).value_or("failed");
    });
  }
  for (auto& t : instances) t.join();

  auto later = make_key_file_protector(key_file);
  // One key opens every result only if no thread sealed with a key that lost the race.
  for (int i = 0; i < kInstances; ++i) EXPECT_EQ(later->unprotect(sealed[i]), "value " + std::to_string(i));
  EXPECT_EQ(folder_names(key_file.parent_path()), std::vector<std::string>{"key"});
}

TEST(StorageDataProtection, OneProtectorPerAppDataFolder) {
  TempDir dir;
  EXPECT_EQ(user_data_protector(dir.path() / "a"), user_data_protector(dir.path() / "a"));
  EXPECT_NE(user_data_protector(dir.path() / "a"), user_data_protector(dir.path() / "b"));
  ASSERT_TRUE(user_data_protector(dir.path() / "a")->protect("x"));
  // The key's name and place are fixed by the data folder; under another name, values sealed
  // earlier could no longer be opened.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a" / "data_protection.key"));
}

}  // namespace
}  // namespace quillo::platform
