/*
 * Checks where per-application data and cache folders are placed, and with which permissions
 * missing folders are created. The path checks only compare results under environment variables
 * set for one scope, while the folder checks work on a real tree inside a temporary directory.
 */
#include <gtest/gtest.h>

#include "support/test_app.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/os/known_folders.h"
#include "support/temp_dir.h"

namespace quillo::platform {
namespace {

using quillo::testing::file_mode;
using quillo::testing::ScopedEnv;
using quillo::testing::ScopedUmask;
using quillo::testing::TempDir;

TEST(KnownFolders, XdgHomesJoinedWithTheIdentifier) {
  ScopedEnv home("HOME", "/home/u");
  {
    ScopedEnv data("XDG_DATA_HOME", "/x/data");
    ScopedEnv cache("XDG_CACHE_HOME", "/x/cache");
    EXPECT_EQ(app_data_dir("com.vellik.quillo.desktop"), std::filesystem::path("/x/data/com.vellik.quillo.desktop"));
    EXPECT_EQ(app_cache_dir("com.vellik.quillo.desktop"), std::filesystem::path("/x/cache/com.vellik.quillo.desktop"));
  }
  {
    // Unset or relative values fall back to the defaults below HOME.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv cache("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(app_data_dir("id"), std::filesystem::path("/home/u/.local/share/id"));
    EXPECT_EQ(app_cache_dir("id"), std::filesystem::path("/home/u/.cache/id"));
  }
  // With neither variable set there is no base directory left, so the lookup must yield a false
  // result.
  ScopedEnv no_home("HOME", nullptr);
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  EXPECT_FALSE(app_data_dir("id"));
}

TEST(KnownFolders, FoldersAreMadePrivateToTheUser) {
  TempDir temp;
  // Under umask 0 a plain mkdir with mode 0777 would stay 0777, so 0700 below must come from
  // ensure_dir itself.
  const ScopedUmask permissive(0);  // the mode must not depend on the umask
  std::filesystem::create_directory(temp.path() / "shared");
  // 0755 differs from 0700, so tightening an existing parent would show.
  std::filesystem::permissions(temp.path() / "shared", std::filesystem::perms(0755));

  ASSERT_TRUE(ensure_dir(temp.path() / "shared" / "a" / "b" / "c"));
  EXPECT_EQ(file_mode(temp.path() / "shared"), 0755);  // a folder that was there keeps its mode
  // Intermediate levels count too, not just the last one.
  for (const char* made : {"a", "a/b", "a/b/c"}) EXPECT_EQ(file_mode(temp.path() / "shared" / made), 0700) << made;
  EXPECT_TRUE(ensure_dir(temp.path() / "shared" / "a"));  // existing: success

  std::filesystem::path file = temp.path() / "file";
  std::fclose(std::fopen(file.c_str(), "w"));
  // An existing path succeeds only if it is a directory.
  EXPECT_FALSE(ensure_dir(file));
  EXPECT_FALSE(ensure_dir(file / "below"));
}

}  // namespace
}  // namespace quillo::platform
