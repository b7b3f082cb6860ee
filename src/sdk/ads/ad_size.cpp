/*
 * Works out how many pixels a banner takes and where its top-left corner goes. A size is first
 * resolved against the screen, because smart and adaptive sizes have no final height until then,
 * and the result is then placed by position. All of it is plain integer arithmetic with no stored
 * state, so a changed screen size simply gives a new answer.
 */
#include "sdk/ads/ad_size.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace sdk::ads {

namespace {

constexpr int kLeaderboardWidth = 728;
constexpr int kSmallBannerHeight = 50;
constexpr int kTallBannerHeight = 90;
constexpr double kAdaptiveHeightShare = 0.15;

// Width 600 gives 90; on a screen 400 high the cap is 60, so the result is 60. Width 320 gives 48,
// raised to 50. The cap itself is at least 50, so a low screen cannot push the height below that.
// A screen height of 0 or less means no cap.
int adaptiveHeight(int width, int screenHeight) {
  const int fromWidth = static_cast<int>(std::lround(width * kAdaptiveHeightShare));
  int h = std::clamp(fromWidth, kSmallBannerHeight, kTallBannerHeight);
  if (screenHeight > 0) {
    const int cap = std::max(kSmallBannerHeight, static_cast<int>(std::lround(screenHeight * kAdaptiveHeightShare)));
    h = std::min(h, cap);
  }
  return h;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const PixelSize& size) { return os << size.width << "x" << size.height; }

std::ostream& operator<<(std::ostream& os, const PixelRect& rect) {
  return os << "(" << rect.x << ", " << rect.y << ", " << rect.width << "x" << rect.height << ")";
}

// The upper bound relies on Center staying the last enumerator; 7 and -1 give nullopt.
std::optional<AdPosition> adPositionFromCode(int code) {
  if (code < 0 || code > static_cast<int>(AdPosition::Center)) return std::nullopt;
  return static_cast<AdPosition>(code);
}

bool AdSize::isValid() const {
  switch (kind_) {
    case Kind::Fixed:
      return width_ > 0 && height_ > 0;
    case Kind::Smart:
      return true;
    case Kind::AnchoredAdaptive:
      // The full-width marker is negative, so it has to be let through by name; 0 and other
      // negative widths fail.
      return width_ > 0 || width_ == kFullWidth;
  }
  return false;
}

PixelSize AdSize::resolve(ScreenSize screen) const {
  switch (kind_) {
    case Kind::Fixed:
      return {width_, height_};
    case Kind::Smart:
      // The step is at exactly 728: 727 across gives 50 high, 728 gives 90.
      return {screen.width, screen.width >= kLeaderboardWidth ? kTallBannerHeight : kSmallBannerHeight};
    case Kind::AnchoredAdaptive: {
      const int w = width_ == kFullWidth ? screen.width : width_;
      return {w, adaptiveHeight(w, screen.height)};
    }
  }
  return {};
}

// A 320x50 banner at Bottom on a 1080x1920 screen lands at (380, 1870). One 728 wide on a screen
// 600 across gets x = -64 when centred and -128 at the right.
PixelRect bannerRect(PixelSize size, AdPosition position, ScreenSize screen) {
  const int left = 0;
  const int centreX = (screen.width - size.width) / 2;
  const int right = screen.width - size.width;
  const int top = 0;
  const int centreY = (screen.height - size.height) / 2;
  const int bottom = screen.height - size.height;
  int x = centreX;
  int y = top;
  switch (position) {
    case AdPosition::Top:
      x = centreX, y = top;
      break;
    case AdPosition::Bottom:
      x = centreX, y = bottom;
      break;
    case AdPosition::TopLeft:
      x = left, y = top;
      break;
    case AdPosition::TopRight:
      x = right, y = top;
      break;
    case AdPosition::BottomLeft:
      x = left, y = bottom;
      break;
    case AdPosition::BottomRight:
      x = right, y = bottom;
      break;
    case AdPosition::Center:
      x = centreX, y = centreY;
      break;
  }
  return {x, y, size.width, size.height};
}

}  // namespace sdk::ads
