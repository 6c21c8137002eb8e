// The command functions as the dispatcher calls them, with a real App: the cache
// lives in the app cache folder of the app's identifier.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cache_fixture.h"
#include "emoji_cache/emoji_commands.h"
#include "platform/headless/headless_backend.h"

namespace quillo::emoji_cache {
namespace {

using testing::write_file;

class EmojiCommands : public ::testing::Test {
 protected:
  // The variable is set before the app is built, so the cache folder resolves inside the temp
  // folder. It belongs to the whole process, which is why TearDown has to put the old value back.
  void SetUp() override {
    // The optional keeps an unset variable apart from one set to an empty string, and TearDown
    // restores each as it was.
    if (const char* old = std::getenv("XDG_CACHE_HOME")) old_cache_home_ = old;
    setenv("XDG_CACHE_HOME", temp.path().c_str(), 1);
    platform::AppBuilder builder;
    auto app = builder.build(std::make_unique<platform::headless::HeadlessBackend>(),
                             platform::AppInfo{"\xE5\xA5\x8E\xE6\xB4\x9B", "1.4.3", "com.vellik.quillo.desktop"}, {});
    ASSERT_TRUE(app) << app.error();
    app_ = std::move(*app);
  }
  void TearDown() override {
    old_cache_home_ ? setenv("XDG_CACHE_HOME", old_cache_home_->c_str(), 1) : unsetenv("XDG_CACHE_HOME");
  }

  fs::path root() const { return temp.path() / "com.vellik.quillo.desktop" / "emoji"; }

  quillo::testing::TempDir temp;
  std::optional<std::string> old_cache_home_;
  std::unique_ptr<platform::App> app_;
};

TEST_F(EmojiCommands, UseTheAppsCacheFolder) {
  EXPECT_EQ(emoji_cache_context(*app_).app_identifier, "com.vellik.quillo.desktop");
  EXPECT_EQ(emoji_cache_context(*app_).options.download_timeout, std::chrono::seconds(20));

  write_file(root() / "p" / "smile.png", "x");
  write_file(root() / "p" / "smile.preview.png", "x");
  // No pack is given, yet the file in pack p is found by its asset name.
  EXPECT_EQ(resolve_cached_emoji_asset(*app_, {"u", std::nullopt, "smile"}).value()["filePath"],
            (root() / "p" / "smile.png").string());
  // Two files of one byte each are on disk, but the preview is not counted: one asset and one
  // byte.
  EXPECT_EQ(get_emoji_cache_stats(*app_, "u").value().dump(),
            R"({"rootDir":")" + root().string() + R"(","totalBytes":1,"assetCount":1,"packCount":1})");
  // The answer describes the cache after clearing, so its numbers are zero.
  EXPECT_EQ(clear_emoji_cache(*app_, std::nullopt).value().dump(),
            R"({"rootDir":")" + root().string() + R"(","totalBytes":0,"assetCount":0,"packCount":0})");
  EXPECT_EQ(cache_emoji_asset(*app_, {"u", std::nullopt, "smile", "", std::nullopt, std::nullopt}).error(),
            "remote_url is required");
}

}  // namespace
}  // namespace quillo::emoji_cache
