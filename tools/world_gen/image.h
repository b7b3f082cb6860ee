#pragma once
// A floating-point RGBA canvas for painting textures: rectangles with exact pixel coverage,
// shapes from signed distances, tileable noise, and PNG output.

#include <cstdint>
#include <string>
#include <vector>

#include "scene_json.h"

namespace world_gen {

class Image {
 public:
  Image(int width, int height, Rgb fill = {0, 0, 0, 0});
  int width() const { return w_; }
  int height() const { return h_; }
  // Coordinates wrap, so that painting across an edge continues on the opposite one.
  Rgb get(int x, int y) const;
  void set(int x, int y, Rgb c);
  // Lays `c` over the pixel with the given opacity.
  void blend(int x, int y, Rgb c, double opacity);
  // Pixel space, x right and y down; partly covered pixels blend by their covered area.
  void fillRect(double x0, double y0, double x1, double y1, Rgb c, double opacity = 1);
  // Fills where `distance(x, y)` (pixels, negative inside) is below zero, smoothing the edge.
  template <class F>
  void paint(F distance, Rgb c, double opacity = 1) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const double d = distance(x + 0.5, y + 0.5);
        const double cover = d <= -0.5 ? 1 : (d >= 0.5 ? 0 : 0.5 - d);
        if (cover > 0) blend(x, y, c, cover * opacity);
      }
  }
  // Multiplies every pixel's colour by f(x, y) (its alpha stays).
  template <class F>
  void modulate(F f) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        Rgb p = get(x, y);
        const double k = f(x, y);
        set(x, y, {p.r * k, p.g * k, p.b * k, p.a});
      }
  }
  // Writes a PNG (RGB when every pixel is opaque, else RGBA).
  bool save(const std::string& path, std::string& error) const;

 private:
  int w_, h_;
  std::vector<Rgb> px_;
};

// Value noise in [0, 1) that repeats every `period` lattice cells in x and y.
double tileNoise(double x, double y, int period, uint64_t seed);
// Octaves of tileable noise over texture coordinates u, v in [0, 1): the result tiles with the
// texture. In [0, 1).
double fbm(double u, double v, int basePeriod, int octaves, uint64_t seed);

// Signed distances in pixels, negative inside.
double boxDistance(double x, double y, double cx, double cy, double halfW, double halfH, double radius = 0);
double circleDistance(double x, double y, double cx, double cy, double r);
double segmentDistance(double x, double y, double ax, double ay, double bx, double by, double halfWidth);

}  // namespace world_gen
