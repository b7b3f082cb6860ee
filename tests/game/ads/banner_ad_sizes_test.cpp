// The banner sizes the service asks the ad network for.

#include "game/ads/banner_ad_sizes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using game::Banner_AdSizes;
using sdk::ads::AdSize;

// The numbers are cast to the enum because scene data stores them as plain integers, as in
// "bannerAdSize": 5. The custom size is passed for all rows but must affect row 5 alone, where
// 123.9 by 45.2 becomes 123 by 45. 7 and -1 lie just outside the valid range of 0 to 6.
TEST(BannerAdSizesTest, EachSizeMapsToTheNetworksSizeAndANumberOutsideTheListToNone) {
  const struct {
    int value;
    AdSize::Kind kind;
    int width, height;
  } cases[] = {
      {0, AdSize::Kind::Fixed, 320, 50},
      {1, AdSize::Kind::Fixed, 300, 250},
      {2, AdSize::Kind::Fixed, 468, 60},
      {3, AdSize::Kind::Fixed, 728, 90},
      {4, AdSize::Kind::Smart, AdSize::kFullWidth, 0},
      {5, AdSize::Kind::Fixed, 123, 45},
      {6, AdSize::Kind::AnchoredAdaptive, AdSize::kFullWidth, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto size = game::adSizeFor(static_cast<Banner_AdSizes>(c.value), {123.9f, 45.2f});
    ASSERT_TRUE(size);
    EXPECT_EQ(size->kind(), c.kind);
    EXPECT_EQ(size->width(), c.width);
    EXPECT_EQ(size->height(), c.height);
  }
  EXPECT_FALSE(game::adSizeFor(static_cast<Banner_AdSizes>(7), {}));
  EXPECT_FALSE(game::adSizeFor(static_cast<Banner_AdSizes>(-1), {}));
}

// Truncation differs from flooring below zero: -12.9 gives -12, not -13. Converting a float
// outside int's range is undefined in C++, so 1e12 has to be clamped to INT_MAX first, while NaN
// and infinity give 0.
TEST(BannerAdSizesTest, CustomSidesTruncateTowardZeroAndStayWithinInt) {
  const struct {
    float side;
    int expected;
  } cases[] = {
      {320.99f, 320},   {50.0f, 50},       {0.5f, 0}, {-0.7f, 0},    {-12.9f, -12},
      {1e12f, INT_MAX}, {-1e12f, INT_MIN}, {NAN, 0},  {INFINITY, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(game::truncatedSide(c.side), c.expected) << c.side;
}

}  // namespace
