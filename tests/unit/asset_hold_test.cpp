// The test switch that holds one built-in asset back: its value and what it holds.
#include <gtest/gtest.h>

#include "platform/core/asset_hold.h"

namespace quillo::platform {
namespace {

TEST(AssetHold, UnsetOrEmptyHoldsNothing) {
  // Two levels of result: the outer one says that the value was acceptable, the inner one whether
  // an asset is held. The cast gives both list elements the same type, which the loop's deduction
  // needs.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    const auto parsed = parse_asset_hold(value);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_FALSE(parsed->has_value());
  }
}

TEST(AssetHold, SplitsAtTheFirstColonSoTheReleaseFileMayHaveOne) {
  const auto parsed = parse_asset_hold("/assets/chunk-Ab1.js:/tmp/run:1/release");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  ASSERT_TRUE(parsed->has_value());
  EXPECT_EQ((*parsed)->asset, "/assets/chunk-Ab1.js");
  EXPECT_EQ((*parsed)->release_file, "/tmp/run:1/release");
}

TEST(AssetHold, RefusesOtherForms) {
  // In turn: no colon, an empty release file, an asset without its leading slash, a relative
  // release file, the bare root as asset, an empty asset, and an asset that carries a query.
  for (const char* value :
       {"/assets/chunk-Ab1.js", "/assets/chunk-Ab1.js:", "assets/chunk-Ab1.js:/tmp/release",
        "/assets/chunk-Ab1.js:release", "/:/tmp/release", ":/tmp/release", "/assets/chunk-Ab1.js?v=1:/tmp/release"}) {
    const auto parsed = parse_asset_hold(value);
    ASSERT_FALSE(parsed.has_value()) << value;
    EXPECT_NE(parsed.error().find("QUILLO_TEST_HOLD_ASSET"), std::string::npos);
  }
}

// The query is left out of the comparison and the remaining path must be equal as a whole, so a
// longer or shorter name does not match.
TEST(AssetHold, HoldsThatAssetWhateverItsQuery) {
  const AssetHold hold{"/assets/chunk-Ab1.js", "/tmp/release"};
  EXPECT_TRUE(hold.holds("/assets/chunk-Ab1.js"));
  EXPECT_TRUE(hold.holds("/assets/chunk-Ab1.js?import"));
  EXPECT_FALSE(hold.holds("/assets/chunk-Ab1.jsx"));
  EXPECT_FALSE(hold.holds("/assets/chunk-Ab1"));
  EXPECT_FALSE(hold.holds("/assets/chunk-Ab2.js"));
  EXPECT_FALSE(hold.holds("/index.html"));
}

}  // namespace
}  // namespace quillo::platform
