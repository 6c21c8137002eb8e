// Centring a window whose new size the window system has not applied yet.
#include <gtest/gtest.h>

#include "platform/core/window_placement.h"

namespace quillo::platform {
namespace {

const PixelRect kScreen{0, 0, 1440, 900};

TEST(WindowPlacement, CentresOnTheSizeAskedForThenAgainOnTheSizeGot) {
  WindowPlacement placement;
  // The sign-in window grows to the workspace; the centre comes before the resize lands.
  placement.size_requested({1324, 828});
  const PixelSize centred_on = placement.center_requested({980, 680});
  EXPECT_EQ(centred_on, (PixelSize{1324, 828}));
  const PixelPoint corner = centered_in(kScreen, centred_on);
  EXPECT_EQ(corner, (PixelPoint{58, 36}));
  EXPECT_LE(corner.x + 1324, kScreen.width);
  // An intermediate size is no reason to move; the final one is.
  EXPECT_FALSE(placement.size_reported({1100, 700}));
  EXPECT_TRUE(placement.size_reported({1324, 828}));
  EXPECT_FALSE(placement.size_reported({1324, 828}));
}

TEST(WindowPlacement, CentresAtOnceWhenNoResizeIsOnItsWay) {
  struct Case {
    const char* what;
    bool resize_first;
    bool reported_first;
  };
  for (const Case c : {Case{"no resize asked", false, false}, Case{"resize already applied", true, true}}) {
    WindowPlacement placement;
    if (c.resize_first) placement.size_requested({1324, 828});
    if (c.reported_first) EXPECT_FALSE(placement.size_reported({1324, 828})) << c.what;
    EXPECT_EQ(placement.center_requested({1324, 828}), (PixelSize{1324, 828})) << c.what;
    EXPECT_FALSE(placement.size_reported({1324, 828})) << c.what;
  }
  // Asked for the size it already has: nothing is pending afterwards.
  WindowPlacement same;
  same.size_requested({980, 680});
  EXPECT_EQ(same.center_requested({980, 680}), (PixelSize{980, 680}));
  EXPECT_FALSE(same.size_reported({980, 680}));
}

TEST(WindowPlacement, AWindowLargerThanTheScreenKeepsItsCornerOnIt) {
  EXPECT_EQ(centered_in({100, 50, 800, 600}, {1000, 400}), (PixelPoint{100, 150}));
  EXPECT_EQ(centered_in({100, 50, 800, 600}, {400, 700}), (PixelPoint{300, 50}));
}

}  // namespace
}  // namespace quillo::platform
