#include "gauges.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "rng.h"

namespace world_gen {

namespace {

constexpr double kPi = 3.141592653589793;

struct P {
  double x, y;
};

// Digits as strokes in a box 0.6 wide and 1 high (y down), for numbers on the dial.
const std::vector<std::vector<P>>& digitStrokes(char d) {
  static const std::vector<std::vector<std::vector<P>>> kDigits = {
      {{{0.3, 0}, {0.55, 0.12}, {0.6, 0.5}, {0.55, 0.88}, {0.3, 1}, {0.05, 0.88}, {0, 0.5}, {0.05, 0.12}, {0.3, 0}}},
      {{{0.12, 0.2}, {0.36, 0}, {0.36, 1}}},
      {{{0.03, 0.2}, {0.18, 0.03}, {0.42, 0.03}, {0.57, 0.2}, {0.55, 0.4}, {0.02, 1}, {0.6, 1}}},
      {{{0.04, 0.12}, {0.2, 0}, {0.45, 0.02}, {0.57, 0.2}, {0.5, 0.42}, {0.25, 0.48}},
       {{0.25, 0.48}, {0.52, 0.56}, {0.6, 0.78}, {0.45, 0.98}, {0.2, 1}, {0.02, 0.88}}},
      {{{0.45, 1}, {0.45, 0}, {0, 0.7}, {0.62, 0.7}}},
      {{{0.56, 0},
        {0.1, 0},
        {0.05, 0.45},
        {0.3, 0.38},
        {0.55, 0.48},
        {0.6, 0.74},
        {0.45, 0.97},
        {0.2, 1},
        {0.02, 0.88}}},
      {{{0.52, 0.05},
        {0.3, 0},
        {0.08, 0.2},
        {0, 0.6},
        {0.08, 0.92},
        {0.3, 1},
        {0.53, 0.9},
        {0.6, 0.68},
        {0.5, 0.5},
        {0.3, 0.45},
        {0.08, 0.55}}},
      {{{0, 0}, {0.6, 0}, {0.22, 1}}},
      {{{0.3, 0.47},
        {0.08, 0.37},
        {0.06, 0.14},
        {0.3, 0},
        {0.54, 0.14},
        {0.52, 0.37},
        {0.3, 0.47},
        {0.04, 0.6},
        {0.05, 0.88},
        {0.3, 1},
        {0.55, 0.88},
        {0.56, 0.6},
        {0.3, 0.47}}},
      {{{0.52, 0.45},
        {0.3, 0.55},
        {0.08, 0.45},
        {0, 0.25},
        {0.15, 0.03},
        {0.35, 0},
        {0.55, 0.12},
        {0.6, 0.4},
        {0.52, 0.8},
        {0.3, 1},
        {0.08, 0.95}}},
  };
  return kDigits[static_cast<size_t>(d - '0')];
}

// The distance to a number written `height` pixels tall with its centre at (cx, cy).
double textDistance(double x, double y, const std::string& text, double cx, double cy, double height, double pen) {
  const double advance = 0.8 * height;
  const double left = cx - advance * (static_cast<double>(text.size()) - 0.25) / 2;
  double best = 1e9;
  for (size_t i = 0; i < text.size(); ++i) {
    const double ox = left + advance * static_cast<double>(i), oy = cy - height / 2;
    // Skip glyphs that are far away.
    if (std::abs(x - (ox + 0.3 * height)) > height || std::abs(y - cy) > height) continue;
    for (const auto& stroke : digitStrokes(text[i]))
      for (size_t k = 1; k < stroke.size(); ++k)
        best = std::min(best, segmentDistance(x, y, ox + stroke[k - 1].x * height, oy + stroke[k - 1].y * height,
                                              ox + stroke[k].x * height, oy + stroke[k].y * height, pen));
  }
  return best;
}

// A point `r` from the centre in the direction of `degrees` clockwise from straight up.
P polar(P c, double degrees, double r) {
  const double a = degrees * kPi / 180;
  return {c.x + std::sin(a) * r, c.y - std::cos(a) * r};
}

}  // namespace

Image speedoDial() {
  constexpr int kSize = 512;
  Image img(kSize, kSize);
  // The texture covers 287 x 286 GUI units; the needle turns about a point a little right of and
  // below the middle of that rectangle.
  const double unit = kSize / 287.0;
  const P c{kSize / 2.0 + 0.45 * unit, kSize / 2.0 + 1.6 * unit};
  const double radius = kSize / 2.0 - 4;

  // Chrome bezel, then the face: dark, a little lighter towards the top.
  img.paint([&](double x, double y) { return circleDistance(x, y, c.x, c.y, radius); }, {0.55, 0.57, 0.6, 1});
  img.paint([&](double x, double y) { return circleDistance(x, y, c.x, c.y, radius - 5); }, {0.85, 0.86, 0.88, 1});
  img.paint([&](double x, double y) { return circleDistance(x, y, c.x, c.y, radius - 12); }, {0.2, 0.21, 0.23, 1});
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double d = circleDistance(x + 0.5, y + 0.5, c.x, c.y, radius - 16);
      if (d > 0.5) continue;
      const double lift = 0.05 * (1 - (y - (c.y - radius)) / (2 * radius));
      const double v = 0.07 + lift + 0.008 * (hashUnit(41, x, y) - 0.5);
      img.blend(x, y, {v, v * 1.02, v * 1.08, 1}, std::clamp(0.5 - d, 0.0, 1.0));
    }

  // The red zone from 200 to 240.
  const double ring = radius - 30;
  img.paint(
      [&](double x, double y) {
        const double a = std::atan2(x - c.x, -(y - c.y)) * 180 / kPi;
        const double band = std::abs(std::hypot(x - c.x, y - c.y) - ring) - 7;
        const double arc = std::max(80 - a, a - 120) * ring * kPi / 180;
        return std::max(band, arc);
      },
      {0.85, 0.12, 0.08, 1});

  // Ticks every 5, longer every 20, numbers every 40.
  const Rgb ink{0.93, 0.94, 0.9, 1};
  for (int v = 0; v <= 240; v += 5) {
    const double a = -120 + v;
    const bool major = v % 20 == 0, mid = v % 10 == 0;
    const double inner = ring - (major ? 26 : mid ? 16 : 10), outer = ring + 8;
    const P p0 = polar(c, a, inner), p1 = polar(c, a, outer);
    const double pen = major ? 3.2 : mid ? 2 : 1.3;
    img.paint([&](double x, double y) { return segmentDistance(x, y, p0.x, p0.y, p1.x, p1.y, pen); },
              v >= 200 ? Rgb{1, 0.55, 0.5, 1} : ink);
  }
  for (int v = 0; v <= 240; v += 40) {
    const P at = polar(c, -120 + v, ring - 60);
    const std::string text = std::to_string(v);
    img.paint([&](double x, double y) { return textDistance(x, y, text, at.x, at.y, 30, 2.6); }, ink);
  }

  // The window the three digits are written into: 43 units left of the pivot to 33 right,
  // 40 to 74 below it.
  const double wx0 = c.x - 48 * unit, wx1 = c.x + 34 * unit, wy0 = c.y + 39 * unit, wy1 = c.y + 74 * unit;
  img.paint(
      [&](double x, double y) {
        return boxDistance(x, y, (wx0 + wx1) / 2, (wy0 + wy1) / 2, (wx1 - wx0) / 2 + 3, (wy1 - wy0) / 2 + 3, 8);
      },
      {0.5, 0.52, 0.55, 1});
  img.paint(
      [&](double x, double y) {
        return boxDistance(x, y, (wx0 + wx1) / 2, (wy0 + wy1) / 2, (wx1 - wx0) / 2, (wy1 - wy0) / 2, 6);
      },
      {0.02, 0.02, 0.03, 1});
  return img;
}

Image speedoNeedle() {
  // Twice the needle's 45 x 141 GUI units.
  constexpr int kW = 90, kH = 282;
  Image img(kW, kH);
  const P pivot{0.51 * kW, 0.83 * kH};
  auto blade = [&](double x, double y) {
    // Tapering from 6 px either side at the pivot to 1.5 at the tip, with a short tail behind.
    const double tipY = 10, tailY = pivot.y + 34;
    if (y < tipY - 2 || y > tailY + 2) return 1e3;
    const double t = std::clamp((pivot.y - y) / (pivot.y - tipY), -1.0, 1.0);
    const double half = t >= 0 ? 6 - 4.5 * t : 6 + 2 * t;
    const double across = std::abs(x - pivot.x) - half;
    const double along = std::max(tipY - y, y - tailY);
    return std::max(across, along);
  };
  img.paint([&](double x, double y) { return blade(x, y) - 1.2; }, {0.25, 0.03, 0.02, 1});
  img.paint(blade, {0.96, 0.3, 0.12, 1});
  img.paint([&](double x, double y) { return std::max(blade(x, y) + 2, x - pivot.x); }, {1, 0.6, 0.4, 1}, 0.6);
  // The hub.
  img.paint([&](double x, double y) { return circleDistance(x, y, pivot.x, pivot.y, 16); }, {0.75, 0.76, 0.78, 1});
  img.paint([&](double x, double y) { return circleDistance(x, y, pivot.x, pivot.y, 12); }, {0.12, 0.12, 0.13, 1});
  img.paint([&](double x, double y) { return circleDistance(x, y, pivot.x - 3, pivot.y - 3, 4); }, {0.5, 0.5, 0.52, 1});
  return img;
}

Image skidMark() {
  constexpr int kW = 64, kH = 128;
  Image img(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double u = (x + 0.5) / kW, v = (y + 0.5) / kH;
      // Soft edges across the tyre, the tread's grooves as lighter lines along it.
      const double edge = std::clamp(std::min(u, 1 - u) / 0.16, 0.0, 1.0);
      double cover = edge * edge * (3 - 2 * edge);
      const double groove = std::pow(std::abs(std::sin(u * 5 * kPi)), 6);
      cover *= 1 - 0.35 * groove;
      // Rubber laid unevenly along the slide, tileable in v.
      cover *= 0.75 + 0.25 * fbm(u, v, 4, 3, 913);
      const double rubber = 0.06 + 0.03 * fbm(u, v, 8, 2, 914);
      img.set(x, y, {rubber, rubber, rubber * 1.05, std::clamp(cover, 0.0, 1.0)});
    }
  return img;
}

}  // namespace world_gen
