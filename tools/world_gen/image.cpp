/*
 * Keeps pixels row by row as floating-point RGBA with colour not premultiplied by alpha, and wraps
 * coordinates in both get and set, so blend and everything painted through it tiles. Colours may
 * leave 0 to 1 while painting; save clamps them when it turns them into bytes. The free functions
 * supply repeating noise and signed distances, which Image::paint turns into shapes with smooth
 * edges.
 */
#include "image.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "rng.h"

namespace world_gen {

Image::Image(int width, int height, Rgb fill)
    : w_(width), h_(height), px_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

Rgb Image::get(int x, int y) const {
  // The second modulo is needed because % keeps the sign in C++: for a width of 64, x = -1 gives
  // -1, then 63.
  x = ((x % w_) + w_) % w_;
  y = ((y % h_) + h_) % h_;
  return px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
}

void Image::set(int x, int y, Rgb c) {
  x = ((x % w_) + w_) % w_;
  y = ((y % h_) + h_) % h_;
  px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)] = c;
}

void Image::blend(int x, int y, Rgb c, double opacity) {
  const double a = std::clamp(opacity * c.a, 0.0, 1.0);
  if (a <= 0) return;
  const Rgb d = get(x, y);
  // Source-over for straight alpha: 0.5 over 0.5 gives 0.75. The channels are weighted by alpha
  // and divided by this sum, so a transparent pixel's colour does not bleed in.
  const double outA = a + d.a * (1 - a);
  if (outA <= 0) return;
  auto ch = [&](double s, double t) { return (s * a + t * d.a * (1 - a)) / outA; };
  set(x, y, {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), outA});
}

void Image::fillRect(double x0, double y0, double x1, double y1, Rgb c, double opacity) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y) {
    const double cy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
    for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
      // The overlap of this pixel column with the rectangle: x from 2.25 to 4.5 gives 0.75, 1 and
      // 0.5.
      const double cx = std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x));
      if (cx > 0 && cy > 0) blend(x, y, c, cx * cy * opacity);
    }
  }
}

bool Image::save(const std::string& path, std::string& error) const {
  // From 0.999 up, alpha rounds to 255 anyway, so dropping the channel loses nothing.
  const bool opaque = std::all_of(px_.begin(), px_.end(), [](const Rgb& p) { return p.a >= 0.999; });
  const int channels = opaque ? 3 : 4;
  std::vector<unsigned char> bytes;
  bytes.reserve(px_.size() * static_cast<size_t>(channels));
  auto byte = [](double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  for (const Rgb& p : px_) {
    bytes.push_back(byte(p.r));
    bytes.push_back(byte(p.g));
    bytes.push_back(byte(p.b));
    if (!opaque) bytes.push_back(byte(p.a));
  }
  if (!stbi_write_png(path.c_str(), w_, h_, channels, bytes.data(), w_ * channels)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

double tileNoise(double x, double y, int period, uint64_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  auto lattice = [&](int a, int b) {
    // Wrapping the cell indices makes cell `period` reuse the values of cell 0, which is what
    // closes the seam.
    return hashUnit(seed, ((a % period) + period) % period, ((b % period) + period) % period);
  };
  // Smoothstep between the lattice values hides the grid.
  auto smooth = [](double t) { return t * t * (3 - 2 * t); };
  const double tx = smooth(x - fx), ty = smooth(y - fy);
  const double top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * tx;
  const double bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

double fbm(double u, double v, int basePeriod, int octaves, uint64_t seed) {
  double sum = 0, weight = 0, amplitude = 1;
  int period = basePeriod;
  for (int i = 0; i < octaves; ++i) {
    // The period doubles together with the frequency, so every octave still tiles. Dividing by the
    // summed weights (1.75 for three octaves) keeps the range of a single octave.
    sum += amplitude * tileNoise(u * period, v * period, period, seed + static_cast<uint64_t>(i) * 7919);
    weight += amplitude;
    amplitude *= 0.5;
    period *= 2;
  }
  return sum / weight;
}

double boxDistance(double x, double y, double cx, double cy, double halfW, double halfH, double radius) {
  const double qx = std::abs(x - cx) - (halfW - radius), qy = std::abs(y - cy) - (halfH - radius);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

double circleDistance(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) - r; }

double segmentDistance(double x, double y, double ax, double ay, double bx, double by, double halfWidth) {
  const double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // A segment of zero length gets t = 0 and becomes a dot around its start instead of dividing by
  // zero.
  const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(px - dx * t, py - dy * t) - halfWidth;
}

}  // namespace world_gen
