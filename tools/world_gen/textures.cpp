#include "textures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gauges.h"
#include "image.h"
#include "rng.h"

namespace world_gen {

namespace {

constexpr double kTau = 6.283185307179586;

Rgb grey(double v) { return {v, v, v, 1}; }

// Pixel-level grain in [-0.5, 0.5).
double grain(uint64_t seed, int x, int y) { return hashUnit(seed, x, y) - 0.5; }

// Asphalt: dark grey with blotches and grit; tileable.
void asphalt(Image& img, uint64_t seed) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const double u = (x + 0.5) / img.width(), v = (y + 0.5) / img.height();
      const double blotch = fbm(u, v, 6, 5, seed) - 0.5;
      const double v0 = 0.27 + blotch * 0.07 + grain(seed + 1, x, y) * 0.06;
      img.set(x, y, {v0, v0, v0 * 1.03, 1});
    }
}

// Road paint that has seen some traffic: the opacity varies a little along the line.
void paintLine(Image& img, double x0, double y0, double x1, double y1, uint64_t seed) {
  const Rgb paint{0.93, 0.93, 0.88, 1};
  for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y)
    for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
      const double cx = std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x));
      const double cy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
      if (cx <= 0 || cy <= 0) continue;
      const double wear = 0.78 + 0.22 * fbm((x + 0.5) / img.width(), (y + 0.5) / img.height(), 16, 2, seed);
      img.blend(x, y, paint, cx * cy * wear);
    }
}

// 10 m across (u) by 9 m along (v): two lanes, solid edge lines, a 3 m dash every 9 m.
Image road() {
  Image img(256, 256);
  asphalt(img, 11);
  const double pxPerMetre = 256.0 / 10.0;
  // Darker wheel tracks in each lane.
  img.modulate([&](int x, int) {
    const double m = (x + 0.5) / pxPerMetre;
    double k = 1;
    for (double track : {1.65, 3.35, 6.65, 8.35}) k -= 0.07 * std::exp(-std::pow((m - track) / 0.35, 2));
    return k;
  });
  const double edge0 = 0.5 * pxPerMetre, edgeW = 0.15 * pxPerMetre;
  paintLine(img, edge0, 0, edge0 + edgeW, 256, 21);
  paintLine(img, 256 - edge0 - edgeW, 0, 256 - edge0, 256, 22);
  const double centreW = 0.15 * pxPerMetre;
  paintLine(img, 128 - centreW / 2, 0, 128 + centreW / 2, 256.0 / 3, 23);
  return img;
}

// A 10 m square crossing with zebra crossings on its four sides.
Image crossing() {
  Image img(256, 256);
  asphalt(img, 12);
  const double m = 25.6;
  for (int k = 0; k < 5; ++k) {
    const double a = 64 + 0.25 * m + k * m, b = a + 0.5 * m;
    const double near0 = 0.3 * m, near1 = 2.3 * m;
    paintLine(img, a, near0, b, near1, 30 + k);              // top edge
    paintLine(img, a, 256 - near1, b, 256 - near0, 40 + k);  // bottom edge
    paintLine(img, near0, a, near1, b, 50 + k);              // left edge
    paintLine(img, 256 - near1, a, 256 - near0, b, 60 + k);  // right edge
  }
  return img;
}

// 6 m of pavement: 1.5 m slabs with joints.
Image sidewalk() {
  Image img(256, 256);
  Rng rng(31);
  double tone[4][4];
  for (auto& row : tone)
    for (double& t : row) t = 0.66 + rng.range(-0.035, 0.035);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      double g = tone[y / 64][x / 64] + (fbm(u, v, 8, 4, 32) - 0.5) * 0.06 + grain(33, x, y) * 0.04;
      const int jx = x % 64, jy = y % 64;
      if (jx < 2 || jy < 2) g *= 0.72;
      else if (jx == 2 || jy == 2) g *= 0.9;  // the slab's chamfer
      img.set(x, y, {g * 1.02, g, g * 0.96, 1});
    }
  return img;
}

// 8 m of lawn.
Image grass() {
  Image img(256, 256);
  const Rgb dark{0.2, 0.4, 0.13, 1}, light{0.36, 0.56, 0.2, 1}, dry{0.5, 0.55, 0.26, 1};
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      Rgb c = mix(dark, light, fbm(u, v, 4, 5, 41));
      c = mix(c, dry, std::clamp((fbm(u, v, 3, 3, 42) - 0.6) * 2.5, 0.0, 0.5));
      c = shade(c, 1 + grain(43, x, y) * 0.22);
      img.set(x, y, c);
    }
  return img;
}

// 8 m of poured concrete in 4 m slabs (the stunt park and the bridge walls).
Image concrete() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      double g = 0.68 + (fbm(u, v, 5, 5, 51) - 0.5) * 0.12 + grain(52, x, y) * 0.05;
      if (x % 128 < 2 || y % 128 < 2) g *= 0.7;
      img.set(x, y, {g, g * 0.99, g * 0.97, 1});
    }
  return img;
}

// Canal and pond water with soft ripples.
Image water() {
  Image img(256, 256);
  const Rgb deep{0.1, 0.3, 0.42, 1}, shallow{0.2, 0.48, 0.58, 1};
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      const double w = fbm(u, v, 4, 4, 61);
      Rgb c = mix(deep, shallow, w);
      // Short glints on the crests: ripples broken up by a second noise.
      const double ripple = std::pow(std::abs(std::sin(kTau * (8 * v + 1.5 * w + u))), 20);
      const double broken = std::clamp((fbm(u, v, 8, 3, 62) - 0.45) * 4, 0.0, 1.0);
      c = mix(c, {0.72, 0.86, 0.94, 1}, ripple * broken * 0.3);
      img.set(x, y, c);
    }
  return img;
}

// A jump's deck: painted planks across, a hazard band at the lip (the top of the image).
Image ramp() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y) {
    const int plank = y / 32;
    const double tone = 0.92 + 0.08 * hashUnit(72, plank, 0);
    for (int x = 0; x < 256; ++x) {
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      const double streak = (fbm(u * 0.25, v, 2, 4, 73) - 0.5) * 0.15;
      Rgb c = shade({0.86, 0.38, 0.14, 1}, tone + streak + grain(74, x, y) * 0.08);
      if (y % 32 < 2) c = shade(c, 0.55);
      img.set(x, y, c);
    }
  }
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool yellow = ((x + y) / 16) % 2 == 0;
      img.set(x, y, shade(yellow ? Rgb{0.96, 0.78, 0.12, 1} : Rgb{0.1, 0.1, 0.1, 1}, 1 + grain(75, x, y) * 0.1));
    }
  return img;
}

// Glass with the sky's reflection: light at the top, darker below, with a diagonal sheen.
Rgb glassAt(double gx, double gy, Rgb top, Rgb bottom) {
  Rgb c = mix(top, bottom, std::clamp(gy, 0.0, 1.0));
  const double sheen = std::exp(-std::pow((gx * 0.8 + gy - 0.75) / 0.12, 2));
  return mix(c, {0.85, 0.92, 0.98, 1}, sheen * 0.35);
}

struct WindowStyle {
  double x0, y0, x1, y1;  // within a 128 px cell
  Rgb frame;
  double frameWidth;
  Rgb glassTop, glassBottom;
};

void paintWindow(Image& img, int cellX, int cellY, const WindowStyle& w, double blind) {
  const double ox = cellX * 128.0, oy = cellY * 128.0;
  img.fillRect(ox + w.x0, oy + w.y0, ox + w.x1, oy + w.y1, w.frame);
  const double gx0 = ox + w.x0 + w.frameWidth, gy0 = oy + w.y0 + w.frameWidth;
  const double gx1 = ox + w.x1 - w.frameWidth, gy1 = oy + w.y1 - w.frameWidth;
  for (int y = static_cast<int>(gy0); y < static_cast<int>(gy1); ++y)
    for (int x = static_cast<int>(gx0); x < static_cast<int>(gx1); ++x) {
      const double gx = (x - gx0) / (gx1 - gx0), gy = (y - gy0) / (gy1 - gy0);
      Rgb c = glassAt(gx, gy, w.glassTop, w.glassBottom);
      if (gy < blind) c = mix({0.86, 0.8, 0.68, 1}, {0.7, 0.64, 0.54, 1}, gy / std::max(blind, 0.01));
      img.set(x, y, c);
    }
  // Mullion and transom.
  const double mx = (gx0 + gx1) / 2;
  img.fillRect(mx - 1.5, gy0, mx + 1.5, gy1, w.frame);
  const double ty = gy0 + (gy1 - gy0) * 0.35;
  img.fillRect(gx0, ty - 1.5, gx1, ty + 1.5, w.frame);
}

// Two bays by two floors of brick with framed windows, stone lintels and sills.
Image facadeBrick() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const int course = y / 8;
      const int shift = course % 2 ? 12 : 0;
      const int brick = (x + shift) / 24;
      const bool mortar = y % 8 < 2 || (x + shift) % 24 < 2;
      Rgb c =
          mortar ? Rgb{0.74, 0.7, 0.64, 1} : shade({0.64, 0.32, 0.23, 1}, 0.86 + 0.24 * hashUnit(81, brick, course));
      img.set(x, y, shade(c, 1 + grain(82, x, y) * 0.08));
    }
  const WindowStyle w{34, 26, 94, 104, {0.9, 0.9, 0.86, 1}, 4, {0.58, 0.68, 0.78, 1}, {0.18, 0.24, 0.32, 1}};
  Rng rng(83);
  for (int cy = 0; cy < 2; ++cy)
    for (int cx = 0; cx < 2; ++cx) {
      const double ox = cx * 128.0, oy = cy * 128.0;
      img.fillRect(ox + 28, oy + 18, ox + 100, oy + 26, {0.82, 0.78, 0.7, 1});   // lintel
      img.fillRect(ox + 30, oy + 104, ox + 98, oy + 110, {0.84, 0.8, 0.72, 1});  // sill
      paintWindow(img, cx, cy, w, rng.chance(0.4) ? rng.range(0.15, 0.5) : 0);
    }
  return img;
}

// Smooth plaster (light, for tinting) with shuttered windows and a string course per floor.
Image facadePlaster() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      double g = 0.93 + (fbm(u, v, 6, 4, 91) - 0.5) * 0.06 + grain(92, x, y) * 0.03;
      if (y % 128 >= 118) g *= y % 128 >= 126 ? 0.7 : 0.86;
      img.set(x, y, {g, g * 0.98, g * 0.95, 1});
    }
  const WindowStyle w{38, 24, 90, 100, {0.32, 0.3, 0.3, 1}, 3, {0.62, 0.72, 0.82, 1}, {0.2, 0.26, 0.36, 1}};
  Rng rng(93);
  for (int cy = 0; cy < 2; ++cy)
    for (int cx = 0; cx < 2; ++cx) {
      const double ox = cx * 128.0, oy = cy * 128.0;
      const Rgb shutter{0.42, 0.5, 0.46, 1};
      for (double sx : {24.0, 90.0}) {
        img.fillRect(ox + sx, oy + 24, ox + sx + 14, oy + 100, shutter);
        for (double ly = 28; ly < 98; ly += 6)
          img.fillRect(ox + sx + 2, oy + ly, ox + sx + 12, oy + ly + 2, shade(shutter, 0.7));
      }
      paintWindow(img, cx, cy, w, rng.chance(0.35) ? rng.range(0.2, 0.6) : 0);
      img.fillRect(ox + 34, oy + 100, ox + 94, oy + 104, {0.8, 0.78, 0.74, 1});
      if (cy == 1 && cx == 0) {
        // A little balcony rail.
        img.fillRect(ox + 30, oy + 76, ox + 98, oy + 79, {0.2, 0.2, 0.22, 1});
        for (double bx = 32; bx < 98; bx += 6)
          img.fillRect(ox + bx, oy + 79, ox + bx + 2, oy + 100, {0.22, 0.22, 0.24, 1});
      }
    }
  return img;
}

// An office curtain wall: a concrete band per floor and tall panes between mullions.
Image facadeGlass() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const int fy = y % 128;
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      Rgb c;
      if (fy < 24) {
        c = grey(0.74 + grain(101, x, y) * 0.04);
        if (fy >= 21) c = grey(0.45);
      } else {
        const double gy = (fy - 24) / 104.0;
        c = mix({0.5, 0.68, 0.78, 1}, {0.16, 0.3, 0.4, 1}, gy);
        // A broad sheen that wraps with the texture.
        const double sheen = 0.5 + 0.5 * std::sin(kTau * (u + v * 0.5));
        c = mix(c, {0.8, 0.9, 0.96, 1}, 0.22 * sheen * sheen);
        c = shade(c, 1 + (fbm(u, v, 4, 3, 102) - 0.5) * 0.1);
        if (x % 32 < 3) c = grey(0.3);
      }
      img.set(x, y, c);
    }
  return img;
}

// The dusk backdrop's walls: dark masonry, most windows lit warm (drawn unlit).
Image facadeNight() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      const double g = 0.22 + (fbm(u, v, 6, 4, 111) - 0.5) * 0.05 + grain(112, x, y) * 0.03;
      img.set(x, y, {g, g * 0.95, g * 1.15, 1});
    }
  Rng rng(113);
  for (int cy = 0; cy < 2; ++cy)
    for (int cx = 0; cx < 2; ++cx) {
      const double ox = cx * 128.0 + 34, oy = cy * 128.0 + 26;
      const bool lit = rng.chance(0.7);
      const Rgb warm{1.0, 0.78, 0.42, 1}, dim{0.09, 0.11, 0.17, 1};
      img.fillRect(ox - 4, oy - 4, ox + 64, oy + 82, {0.12, 0.11, 0.12, 1});
      for (int y = 0; y < 78; ++y)
        for (int x = 0; x < 60; ++x) {
          Rgb c = lit ? mix(warm, shade(warm, 0.7), y / 78.0) : mix({0.2, 0.24, 0.34, 1}, dim, y / 78.0);
          img.set(static_cast<int>(ox) + x, static_cast<int>(oy) + y, c);
        }
      img.fillRect(ox + 28.5, oy, ox + 31.5, oy + 78, {0.12, 0.11, 0.12, 1});
      img.fillRect(ox, oy + 26, ox + 60, oy + 29, {0.12, 0.11, 0.12, 1});
    }
  return img;
}

// A roller shutter in its frame, with a row of small windows and a handle.
Image garageDoor() {
  Image img(256, 256, grey(0.24));
  for (int y = 10; y < 248; ++y) {
    const int slat = (y - 10) / 12, inSlat = (y - 10) % 12;
    for (int x = 10; x < 246; ++x) {
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      double g = 0.8 - inSlat * 0.018;
      if (inSlat == 11) g = 0.42;
      if (inSlat == 0) g = 0.88;
      g *= 1 + (fbm(u, v, 8, 3, 121) - 0.5) * 0.06;
      g *= 1 - 0.25 * std::clamp((v - 0.8) * 4, 0.0, 1.0) * fbm(u, v, 16, 2, 122);  // grime low down
      Rgb c{g * 0.94, g * 0.97, g, 1};
      if (slat == 6 && inSlat > 2 && inSlat < 10 && (x - 10) % 40 > 8 && (x - 10) % 40 < 32) c = {0.16, 0.2, 0.26, 1};
      img.set(x, y, c);
    }
  }
  img.fillRect(10, 236, 246, 248, grey(0.4));
  img.fillRect(112, 224, 144, 230, grey(0.2));
  return img;
}

// The showroom's polished floor: 4 x 4 dark tiles.
Image floorTiles() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      const bool odd = ((x / 64) + (y / 64)) % 2;
      double g = (odd ? 0.3 : 0.26) + (fbm(u, v, 4, 4, 131) - 0.5) * 0.05 + grain(132, x, y) * 0.015;
      if (x % 64 < 2 || y % 64 < 2) g = 0.17;
      img.set(x, y, {g, g * 1.01, g * 1.05, 1});
    }
  return img;
}

// Ribbed metal wall cladding.
Image wallPanels() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      const int r = x % 32;
      double g = 0.7;
      if (r < 6) g = 0.82 - r * 0.01;
      else if (r < 10) g = 0.52;
      g *= 1 + (fbm(u, v, 6, 3, 141) - 0.5) * 0.08;
      if (y % 128 < 2) g = 0.4;
      img.set(x, y, {g * 0.97, g, g * 1.02, 1});
    }
  return img;
}

// ---- road markings and signs --------------------------------------------------------------------

// A boost zone's marking, laid over the road: three chevrons pointing along +v (up the image),
// the road showing through around them.
Image boostMarking() {
  Image img(256, 256);
  auto chevrons = [](double x, double y) {
    double d = 1e9;
    for (int k = 0; k < 3; ++k) {
      const double tip = 26 + k * 76;
      d = std::min(
          {d, segmentDistance(x, y, 128, tip, 42, tip + 58, 14), segmentDistance(x, y, 128, tip, 214, tip + 58, 14)});
    }
    return d;
  };
  img.paint([&](double x, double y) { return chevrons(x, y) - 4; }, {0.1, 0.08, 0.02, 1}, 0.8);
  img.paint(chevrons, {1.0, 0.72, 0.08, 1});
  img.paint([&](double x, double y) { return std::max(chevrons(x, y) + 5, -1.0); }, {1.0, 0.92, 0.45, 1}, 0.7);
  return img;
}

// Red and white diagonal bands, for barrier planks.
Image barrier() {
  Image img(256, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool red = ((x + y) / 32) % 2 == 0;
      const Rgb c = red ? Rgb{0.84, 0.1, 0.08, 1} : Rgb{0.95, 0.95, 0.93, 1};
      img.set(x, y, shade(c, 1 + grain(151, x, y) * 0.06));
    }
  img.fillRect(0, 0, 256, 3, grey(0.2));
  img.fillRect(0, 61, 256, 64, grey(0.2));
  return img;
}

// Block capitals drawn from strokes in a unit cell (x right, y down), enough for the signs.
using Stroke = std::vector<std::pair<double, double>>;
const std::vector<Stroke>& glyph(char c) {
  static const std::vector<Stroke> none;
  static const std::vector<std::pair<char, std::vector<Stroke>>> glyphs = {
      {'A', {{{0, 1}, {0.5, 0}, {1, 1}}, {{0.22, 0.62}, {0.78, 0.62}}}},
      {'D', {{{0, 0}, {0, 1}, {0.55, 1}, {0.9, 0.75}, {0.9, 0.25}, {0.55, 0}, {0, 0}}}},
      {'E', {{{0.9, 0}, {0, 0}, {0, 1}, {0.9, 1}}, {{0, 0.5}, {0.7, 0.5}}}},
      {'I', {{{0.5, 0}, {0.5, 1}}, {{0.2, 0}, {0.8, 0}}, {{0.2, 1}, {0.8, 1}}}},
      {'N', {{{0, 1}, {0, 0}, {0.9, 1}, {0.9, 0}}}},
      {'P', {{{0, 1}, {0, 0}, {0.65, 0}, {0.9, 0.14}, {0.9, 0.4}, {0.65, 0.54}, {0, 0.54}}}},
      {'R', {{{0, 1}, {0, 0}, {0.65, 0}, {0.9, 0.14}, {0.9, 0.4}, {0.65, 0.54}, {0, 0.54}}, {{0.45, 0.54}, {0.92, 1}}}},
  };
  for (const auto& [letter, strokes] : glyphs)
    if (letter == c) return strokes;
  return none;
}

// Signed distance to `text` set in capitals `height` pixels tall, centred on (cx, cy).
double textDistance(double x, double y, const std::string& text, double cx, double cy, double height, double stroke) {
  const double w = height * 0.62, gap = height * 0.3;
  const double total = text.size() * w + (text.size() - 1) * gap;
  double d = 1e9;
  for (size_t i = 0; i < text.size(); ++i) {
    const double x0 = cx - total / 2 + i * (w + gap), y0 = cy - height / 2;
    for (const Stroke& s : glyph(text[i]))
      for (size_t k = 0; k + 1 < s.size(); ++k)
        d = std::min(d, segmentDistance(x, y, x0 + s[k].first * w, y0 + s[k].second * height, x0 + s[k + 1].first * w,
                                        y0 + s[k + 1].second * height, stroke / 2));
  }
  return d;
}

// An open-ended spanner lying from lower left to upper right, `size` pixels long.
double spannerDistance(double x, double y, double cx, double cy, double size) {
  const double a = -0.7, ca = std::cos(a), sa = std::sin(a);
  const double dx = x - cx, dy = y - cy;
  const double kx = (dx * ca - dy * sa) / size, ky = (dx * sa + dy * ca) / size;  // along the handle, in sizes
  const double handle = segmentDistance(kx, ky, -0.3, 0, 0.28, 0, 0.06);
  const double head = std::max(circleDistance(kx, ky, 0.36, 0, 0.15), -boxDistance(kx, ky, 0.5, 0, 0.12, 0.06));
  const double ring = std::max(circleDistance(kx, ky, -0.38, 0, 0.13), -circleDistance(kx, ky, -0.38, 0, 0.06));
  return std::min({handle, head, ring}) * size;
}

// "No through road" over a "DEAD END" plate, for the board at the end of the south road.
Image deadEndSign() {
  Image img(256, 320, {0.95, 0.95, 0.93, 1});
  img.paint([](double x, double y) { return boxDistance(x, y, 128, 124, 116, 116, 14); }, {0.1, 0.3, 0.68, 1});
  img.paint([](double x, double y) { return boxDistance(x, y, 128, 150, 24, 74, 0); }, {0.97, 0.97, 0.95, 1});
  img.paint([](double x, double y) { return boxDistance(x, y, 128, 64, 74, 22, 0); }, {0.86, 0.1, 0.08, 1});
  img.paint([](double x, double y) { return textDistance(x, y, "DEAD END", 128, 280, 32, 7); }, {0.08, 0.08, 0.09, 1});
  img.fillRect(0, 0, 256, 4, grey(0.3));
  img.fillRect(0, 316, 256, 320, grey(0.3));
  return img;
}

// The repair shop's name board: a spanner and "REPAIR" in white on blue.
Image repairSign() {
  Image img(640, 128, {0.1, 0.3, 0.66, 1});
  img.paint([](double x, double y) { return boxDistance(x, y, 320, 64, 312, 56, 10); }, {0.96, 0.96, 0.94, 1});
  img.paint([](double x, double y) { return boxDistance(x, y, 320, 64, 304, 48, 8); }, {0.1, 0.3, 0.66, 1});
  img.paint([](double x, double y) { return spannerDistance(x, y, 90, 64, 130); }, {0.98, 0.8, 0.16, 1});
  img.paint([](double x, double y) { return textDistance(x, y, "REPAIR", 372, 64, 62, 13); }, {0.97, 0.97, 0.95, 1});
  return img;
}

// The repair stand by the workshop door: red sheet metal with a white spanner in a circle.
Image repairStand() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double u = (x + 0.5) / 256, v = (y + 0.5) / 256;
      img.set(x, y, shade({0.78, 0.1, 0.08, 1}, 1 + (fbm(u, v, 6, 3, 161) - 0.5) * 0.12 + grain(162, x, y) * 0.04));
    }
  img.paint([](double x, double y) { return std::abs(circleDistance(x, y, 128, 128, 84)) - 7; }, {0.97, 0.97, 0.95, 1});
  img.paint([](double x, double y) { return spannerDistance(x, y, 128, 128, 150); }, {0.97, 0.97, 0.95, 1});
  img.fillRect(0, 0, 256, 6, grey(0.15));
  img.fillRect(0, 250, 256, 256, grey(0.15));
  return img;
}

// HUD icons: a dark outline around a filled shape, with a highlight on the upper part.
template <class F>
void icon(Image& img, F shapeDistance, Rgb fill, Rgb outline, Rgb highlight) {
  img.paint([&](double x, double y) { return shapeDistance(x, y) - 5; }, outline);
  img.paint(shapeDistance, fill);
  img.paint([&](double x, double y) { return std::max(shapeDistance(x, y) + 4, y - 58); }, highlight, 0.55);
}

// A golden key, bow on the left, tilted up.
Image keyIcon() {
  Image img(128, 128);
  const double a = -0.6, ca = std::cos(a), sa = std::sin(a);
  auto key = [&](double x, double y) {
    // Into the key's own frame (horizontal, bow centre at 34, 64).
    const double dx = x - 64, dy = y - 64;
    const double kx = dx * ca - dy * sa + 64, ky = dx * sa + dy * ca + 64;
    const double ring = std::max(circleDistance(kx, ky, 34, 64, 23), -circleDistance(kx, ky, 34, 64, 10));
    const double shaft = boxDistance(kx, ky, 80, 64, 30, 6.5, 2);
    const double tooth1 = boxDistance(kx, ky, 96, 77, 4.5, 9, 1.5);
    const double tooth2 = boxDistance(kx, ky, 107, 74, 4.5, 6, 1.5);
    return std::min({ring, shaft, tooth1, tooth2});
  };
  icon(img, key, {0.98, 0.76, 0.18, 1}, {0.38, 0.22, 0.04, 1}, {1.0, 0.93, 0.6, 1});
  return img;
}

// A red jerry can with a handle, a spout and an embossed cross.
Image fuelIcon() {
  Image img(128, 128);
  auto body = [](double x, double y) {
    const double can = boxDistance(x, y, 66, 72, 34, 44, 9);
    const double handle = std::max(boxDistance(x, y, 82, 24, 20, 12, 6), -boxDistance(x, y, 82, 26, 12, 6, 3));
    // The spout, leaning left.
    const double spout = segmentDistance(x, y, 42, 34, 28, 16, 6);
    return std::min({can, handle, spout});
  };
  icon(img, body, {0.86, 0.14, 0.1, 1}, {0.28, 0.04, 0.03, 1}, {1.0, 0.5, 0.42, 1});
  auto cross = [](double x, double y) {
    return std::min(segmentDistance(x, y, 44, 54, 88, 100, 4), segmentDistance(x, y, 88, 54, 44, 100, 4));
  };
  img.paint(cross, {0.62, 0.07, 0.05, 1});
  img.paint([](double x, double y) { return circleDistance(x, y, 28, 16, 6); }, {0.95, 0.8, 0.2, 1});
  return img;
}

// A grey padlock: a rounded body with a keyhole under a shackle.
Image lockIcon() {
  Image img(128, 128);
  auto lock = [](double x, double y) {
    const double body = boxDistance(x, y, 64, 84, 38, 30, 8);
    // The shackle: a ring's upper half and its two legs down into the body.
    const double ring = std::max(circleDistance(x, y, 64, 46, 26), -circleDistance(x, y, 64, 46, 15));
    const double shackle = std::max(ring, y - 47);
    const double legs = std::min(boxDistance(x, y, 43.5, 52, 5.5, 8), boxDistance(x, y, 84.5, 52, 5.5, 8));
    return std::min({body, shackle, legs});
  };
  icon(img, lock, {0.72, 0.74, 0.78, 1}, {0.16, 0.17, 0.2, 1}, {0.92, 0.93, 0.96, 1});
  auto keyhole = [](double x, double y) {
    return std::min(circleDistance(x, y, 64, 80, 8), boxDistance(x, y, 64, 93, 3.5, 10, 1));
  };
  img.paint(keyhole, {0.16, 0.17, 0.2, 1});
  return img;
}

}  // namespace

bool writeTextures(const std::filesystem::path& dir, std::vector<std::string>& written, std::string& error) {
  const std::vector<std::pair<std::string, std::function<Image()>>> all = {
      {"road.png", road},
      {"crossing.png", crossing},
      {"sidewalk.png", sidewalk},
      {"grass.png", grass},
      {"concrete.png", concrete},
      {"water.png", water},
      {"ramp.png", ramp},
      {"facade_brick.png", facadeBrick},
      {"facade_plaster.png", facadePlaster},
      {"facade_glass.png", facadeGlass},
      {"facade_night.png", facadeNight},
      {"garage_door.png", garageDoor},
      {"floor_tiles.png", floorTiles},
      {"wall_panels.png", wallPanels},
      {"key_icon.png", keyIcon},
      {"fuel_icon.png", fuelIcon},
      {"boost.png", boostMarking},
      {"barrier.png", barrier},
      {"dead_end.png", deadEndSign},
      {"repair_sign.png", repairSign},
      {"repair_stand.png", repairStand},
      {"speedo_dial.png", speedoDial},
      {"speedo_needle.png", speedoNeedle},
      {"skid_mark.png", skidMark},
      {"lock_icon.png", lockIcon},
  };
  for (const auto& [file, make] : all) {
    if (!make().save((dir / file).string(), error)) return false;
    written.push_back(file);
  }
  return true;
}

}  // namespace world_gen
