// The process's own options: the snapshot's view name goes into a script run in the page
// and its popup name to the page's openers, so only plain names are taken; anything else
// leaves the option unset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/launch.h"

namespace quillo::platform {
namespace {

TEST(LaunchOptions, SnapshotNamesArePlainOrIgnored) {
  struct Case {
    std::vector<std::string> arguments;
    std::string view;
    std::string popup;
  };
  const std::vector<Case> cases = {
      {{"--snapshot-view", "about-popup", "--snapshot-popup", "about"}, "about-popup", "about"},
      {{"--snapshot-popup", "profileEdit"}, "", "profileEdit"},
      {{"--snapshot-popup", "hevc"}, "", "hevc"},
      {{"--snapshot-popup", "about\"); alert(1); (\""}, "", ""},
      {{"--snapshot-popup", "about-popup"}, "", ""},
      {{"--snapshot-popup", ""}, "", ""},
      {{"--snapshot-view", "Login"}, "", ""},
      {{"--snapshot-popup"}, "", ""},
  };
  for (const Case& c : cases) {
    const LaunchOptions options = parse_launch_options(c.arguments);
    EXPECT_EQ(options.snapshot_view, c.view) << c.arguments.back();
    EXPECT_EQ(options.snapshot_popup, c.popup) << c.arguments.back();
  }
}

// The snapshot's waits stretch on a busy machine and never shrink below the plain ones.
TEST(LaunchOptions, TimeFactorIsAtLeastOneOrIgnored) {
  struct Case {
    std::vector<std::string> arguments;
    double factor;
  };
  const std::vector<Case> cases = {
      {{"--snapshot", "x.png"}, 1.0},  {{"--time-factor", "2.5"}, 2.5}, {{"--time-factor", "12"}, 12.0},
      {{"--time-factor", "0.4"}, 1.0}, {{"--time-factor", "-3"}, 1.0},  {{"--time-factor", "inf"}, 1.0},
      {{"--time-factor", "nan"}, 1.0}, {{"--time-factor", "2x"}, 1.0},  {{"--time-factor", ""}, 1.0},
      {{"--time-factor"}, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(parse_launch_options(c.arguments).time_factor, c.factor) << c.arguments.back();
}

TEST(LaunchOptions, HelpIsAskedByEitherSpelling) {
  EXPECT_TRUE(parse_launch_options({"--help"}).help);
  EXPECT_TRUE(parse_launch_options({"--headless", "-h"}).help);
  EXPECT_FALSE(parse_launch_options({"--headless"}).help);
  EXPECT_FALSE(parse_launch_options({"--snapshot", "--help"}).help);  // the snapshot's file name
}

}  // namespace
}  // namespace quillo::platform
