#pragma once
// Banner sizes and positions, and where on the screen a banner is drawn. Everything is in screen
// pixels with the origin at the top-left corner and y growing downward; the app supplies the
// screen size, so a size that depends on the screen is resolved when it is asked for.

#include <iosfwd>
#include <optional>

namespace sdk::ads {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// "320x50" and "(x, y, 320x50)", for logs and test messages.
std::ostream& operator<<(std::ostream& os, const PixelSize& size);
std::ostream& operator<<(std::ostream& os, const PixelRect& rect);

// Codes 0 to 6 in this order.
enum class AdPosition { Top = 0, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

std::optional<AdPosition> adPositionFromCode(int code);

class AdSize {
 public:
  enum class Kind { Fixed, Smart, AnchoredAdaptive };
  // Asks for the whole screen width, resolved against the screen at the time of drawing.
  static constexpr int kFullWidth = -1;

  static AdSize banner() { return AdSize(Kind::Fixed, 320, 50); }
  static AdSize mediumRectangle() { return AdSize(Kind::Fixed, 300, 250); }
  static AdSize fullBanner() { return AdSize(Kind::Fixed, 468, 60); }
  static AdSize leaderboard() { return AdSize(Kind::Fixed, 728, 90); }
  // Full screen width; 90 high where a leaderboard fits across, 50 otherwise.
  static AdSize smartBanner() { return AdSize(Kind::Smart, kFullWidth, 0); }
  static AdSize custom(int width, int height) { return AdSize(Kind::Fixed, width, height); }
  // Height follows the width (15 %, kept within 50 to 90) and is held to 15 % of the screen height,
  // so the same width gives a flatter banner in landscape than in portrait.
  static AdSize currentOrientationAnchoredAdaptive(int width) { return AdSize(Kind::AnchoredAdaptive, width, 0); }

  Kind kind() const { return kind_; }
  // As asked for; kFullWidth or 0 for the kinds that depend on the screen.
  int width() const { return width_; }
  int height() const { return height_; }

  // False for sizes no ad can have (a zero or negative side); loading such a banner fails.
  bool isValid() const;
  PixelSize resolve(ScreenSize screen) const;

 private:
  AdSize(Kind kind, int width, int height) : kind_(kind), width_(width), height_(height) {}

  Kind kind_;
  int width_;
  int height_;
};

// Where a banner of `size` sits for `position`. A banner wider or taller than the screen reaches
// past its edges rather than being squeezed, as on a device.
PixelRect bannerRect(PixelSize size, AdPosition position, ScreenSize screen);

}  // namespace sdk::ads
