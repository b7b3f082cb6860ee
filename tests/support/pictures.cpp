/*
 * Supports tests that look at drawn pictures. haveDisplay and pinLoadedLibraries deal with the
 * process itself: its environment variables and its loaded libraries. The rest works on a
 * Picture's bytes, three to a pixel and row by row; mean reads them through at, while the two
 * comparisons walk them directly once both pictures prove to have one size.
 */
#include "support/pictures.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <string>

namespace testing_support {

bool haveDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || (driver && std::string(driver) == "offscreen");
}

void pinLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // The name is empty for the main program, which is skipped. RTLD_NOLOAD loads nothing new;
        // it only lets RTLD_NODELETE be added to a library already in memory.
        if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

Picture::Rgb Picture::at(int x, int y) const {
  // With a width of 4, (1, 2) starts at byte (2 * 4 + 1) * 3 = 27. Nothing checks the range, so x
  // and y must lie inside.
  const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  return {p[0], p[1], p[2]};
}

Picture::Rgb Picture::mean(int x0, int y0, int x1, int y1) const {
  long r = 0, g = 0, b = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      const Rgb c = at(x, y);
      r += c.r, g += c.g, b += c.b;
    }
  if (n == 0) return {0, 0, 0};
  return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

std::ostream& operator<<(std::ostream& o, const Picture::Rgb& c) {
  return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

std::array<double, 3> meanDifference(const Picture& a, const Picture& b) {
  std::array<double, 3> sum{};
  // Empty pictures or unequal sizes count as the greatest difference, so a test fails instead of
  // reading past the end.
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty())
    return {255, 255, 255};
  for (size_t i = 0; i < a.rgb.size(); ++i) sum[i % 3] += std::abs(int{a.rgb[i]} - int{b.rgb[i]});
  const double n = static_cast<double>(a.rgb.size() / 3);
  return {sum[0] / n, sum[1] / n, sum[2] / n};
}

}  // namespace testing_support

namespace testing_support {

double shareDiffering(const Picture& a, const Picture& b, int threshold) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1;
  size_t n = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    bool differs = false;
    for (size_t k = 0; k < 3; ++k) differs = differs || std::abs(int{a.rgb[i + k]} - int{b.rgb[i + k]}) > threshold;
    n += differs ? 1 : 0;
  }
  return static_cast<double>(n) / static_cast<double>(a.rgb.size() / 3);
}

}  // namespace testing_support
