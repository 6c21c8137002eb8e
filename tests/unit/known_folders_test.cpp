#include <gtest/gtest.h>

#include "support/test_app.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/os/known_folders.h"

namespace quillo::platform {
namespace {

using quillo::testing::ScopedEnv;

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
  ScopedEnv no_home("HOME", nullptr);
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  EXPECT_FALSE(app_data_dir("id"));
}

}  // namespace
}  // namespace quillo::platform
