/*
 * Maps a scene's banner choice to the ad SDK's size object. Only the Custom choice reads the
 * custom size, and both its sides pass through truncatedSide first.
 */
#include "game/ads/banner_ad_sizes.h"

#include <climits>
#include <cmath>

namespace game {

// NaN and the infinities give 0, 320.9 gives 320 and -3.7 gives -3. The limits are compared as
// doubles, which hold both ends of a 32-bit int exactly.
int truncatedSide(float side) {
  if (!std::isfinite(side)) return 0;
  const double t = std::trunc(static_cast<double>(side));
  // Casting a float beyond int's range is undefined; such a side is no usable size anyway.
  if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(t);
}

std::optional<sdk::ads::AdSize> adSizeFor(Banner_AdSizes size, engine::Vec2 customSize) {
  using sdk::ads::AdSize;
  switch (size) {
    case Banner_AdSizes::Banner_320x50:
      return AdSize::banner();
    case Banner_AdSizes::MediumRectangle_300x250:
      return AdSize::mediumRectangle();
    case Banner_AdSizes::IABBanner_468x60:
      return AdSize::fullBanner();
    case Banner_AdSizes::Leaderboard_728x90:
      return AdSize::leaderboard();
    case Banner_AdSizes::SmartBanner:
      return AdSize::smartBanner();
    case Banner_AdSizes::Custom:
      return AdSize::custom(truncatedSide(customSize.x), truncatedSide(customSize.y));
    case Banner_AdSizes::Adaptive:
      return AdSize::currentOrientationAnchoredAdaptive(AdSize::kFullWidth);
  }
  // Reached by a stored number that matches no case, such as 7.
  return std::nullopt;
}

}  // namespace game
