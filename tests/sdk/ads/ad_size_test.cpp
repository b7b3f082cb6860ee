/*
 * Pins down the arithmetic that takes a banner from a requested size to its place on the screen.
 * AdSize::resolve turns a fixed, smart or adaptive size into pixels for a given screen, and
 * bannerRect then places those pixels for a position. Expected results are written out as plain
 * numbers, with the origin at the top left and y growing downwards.
 */
#include "sdk/ads/ad_size.h"

#include <gtest/gtest.h>

#include <string>

namespace sdk::ads {
namespace {

// At 720 wide this falls just short of the 728 a leaderboard needs, so the smart banner gets a
// height of 50 here and 90 on the wide screen.
constexpr ScreenSize kPortrait{720, 1280};
constexpr ScreenSize kLandscape{1280, 720};
constexpr ScreenSize kSmallLandscape{640, 360};

struct SizeCase {
  const char* name;
  AdSize size;
  ScreenSize screen;
  PixelSize expected;
};

TEST(AdSizeTest, ResolvesEachKindAgainstTheScreen) {
  // The adaptive rows fit a height of 15 % of the width, held between 50 and 90: 360 gives 54, 200
  // would give 30 and is raised to 50, and 720 would give 108 and is cut to 90.
  const SizeCase cases[] = {
      {"standard", AdSize::banner(), kPortrait, {320, 50}},
      {"medium rectangle", AdSize::mediumRectangle(), kPortrait, {300, 250}},
      {"full banner", AdSize::fullBanner(), kPortrait, {468, 60}},
      {"leaderboard", AdSize::leaderboard(), kPortrait, {728, 90}},
      {"custom", AdSize::custom(400, 70), kPortrait, {400, 70}},
      {"smart, narrow screen", AdSize::smartBanner(), kPortrait, {720, 50}},
      {"smart, leaderboard fits", AdSize::smartBanner(), {728, 400}, {728, 90}},
      {"smart, wide screen", AdSize::smartBanner(), kLandscape, {1280, 90}},
      {"adaptive, full width portrait",
       AdSize::currentOrientationAnchoredAdaptive(AdSize::kFullWidth),
       kPortrait,
       {720, 90}},
      {"adaptive, phone portrait",
       AdSize::currentOrientationAnchoredAdaptive(AdSize::kFullWidth),
       {360, 640},
       {360, 54}},
      {"adaptive, small width floors at 50", AdSize::currentOrientationAnchoredAdaptive(200), kPortrait, {200, 50}},
      // Landscape: the same width allows 96 but the short screen holds it to 15 % of 360.
      {"adaptive, landscape held by height",
       AdSize::currentOrientationAnchoredAdaptive(AdSize::kFullWidth),
       kSmallLandscape,
       {640, 54}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.size.resolve(c.screen), c.expected) << c.name;
}

TEST(AdSizeTest, SizesNoAdCanHaveAreInvalid) {
  EXPECT_FALSE(AdSize::custom(0, 0).isValid());
  EXPECT_FALSE(AdSize::custom(320, -5).isValid());
  EXPECT_FALSE(AdSize::currentOrientationAnchoredAdaptive(0).isValid());
  EXPECT_TRUE(AdSize::custom(1, 1).isValid());
  // Smart and full-width sizes are valid before any screen is known, though their pixels come only
  // from resolve().
  EXPECT_TRUE(AdSize::smartBanner().isValid());
  EXPECT_TRUE(AdSize::currentOrientationAnchoredAdaptive(AdSize::kFullWidth).isValid());
}

TEST(AdSizeTest, PlacesABannerForEveryPositionCode) {
  const PixelSize size{320, 50};
  const ScreenSize screen{1000, 600};
  // Listed in the order of the position codes, as the loop uses the code as the index. The spare
  // space is 1000 - 320 = 680 across and 600 - 50 = 550 down; centring takes half of it, 340 and
  // 275.
  const PixelRect expected[] = {
      {340, 0, 320, 50},    // top
      {340, 550, 320, 50},  // bottom
      {0, 0, 320, 50},      // top left
      {680, 0, 320, 50},    // top right
      {0, 550, 320, 50},    // bottom left
      {680, 550, 320, 50},  // bottom right
      {340, 275, 320, 50},  // centre
  };
  for (int code = 0; code < 7; ++code) {
    const auto position = adPositionFromCode(code);
    // Stops the test before an empty position is dereferenced below.
    ASSERT_TRUE(position) << code;
    EXPECT_EQ(bannerRect(size, *position, screen), expected[code]) << "position code " << code;
  }
  // The codes just outside 0 to 6 give no position at all.
  EXPECT_FALSE(adPositionFromCode(-1));
  EXPECT_FALSE(adPositionFromCode(7));
}

TEST(AdSizeTest, FullWidthBannersSpanTheScreenAtTheBottom) {
  const PixelSize adaptive = AdSize::currentOrientationAnchoredAdaptive(AdSize::kFullWidth).resolve(kLandscape);
  // The banner takes the whole width, so x is 0, and its top edge lies at 720 - 90 = 630.
  EXPECT_EQ(bannerRect(adaptive, AdPosition::Bottom, kLandscape), (PixelRect{0, 630, 1280, 90}));
  const PixelSize smart = AdSize::smartBanner().resolve(kPortrait);
  EXPECT_EQ(bannerRect(smart, AdPosition::Top, kPortrait), (PixelRect{0, 0, 720, 50}));
}

}  // namespace
}  // namespace sdk::ads
