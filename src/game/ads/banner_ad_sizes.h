#pragma once
// The banner sizes a scene can ask the ad service for, by their stored numbers.

#include <optional>

#include "engine/core/math.h"
#include "sdk/ads/ad_size.h"

namespace game {

enum class Banner_AdSizes {
  Banner_320x50 = 0,
  MediumRectangle_300x250 = 1,
  IABBanner_468x60 = 2,
  Leaderboard_728x90 = 3,
  SmartBanner = 4,
  Custom = 5,    // width x height from the custom size, each truncated toward zero
  Adaptive = 6,  // anchored adaptive for the current orientation at full screen width
};

// The ad network's size for `size`; none for a number outside the enumeration.
std::optional<sdk::ads::AdSize> adSizeFor(Banner_AdSizes size, engine::Vec2 customSize);

// A custom side as a whole number of pixels: truncated toward zero, held within int.
int truncatedSide(float side);

}  // namespace game
