#pragma once
// Pictures the renderer drew, for tests that open a real window (under Xvfb).

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

namespace testing_support {

// Whether a window can be opened: an X or Wayland display, or SDL's off-screen driver.
bool haveDisplay();

// Keeps every library loaded so far in memory for good. The system's graphics libraries keep
// allocations until the process ends, some in libraries that are unloaded before the leak check
// runs; pinned, they can be named (and left unreported) by a suppression list.
void pinLoadedLibraries();

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows from the top
  struct Rgb {
    int r, g, b;
  };
  Rgb at(int x, int y) const;  // y from the top
  // The mean colour of a block, y from the top.
  Rgb mean(int x0, int y0, int x1, int y1) const;
};

std::ostream& operator<<(std::ostream& o, const Picture::Rgb& c);

// The mean absolute difference per channel (0 ... 255) of two pictures of one size.
std::array<double, 3> meanDifference(const Picture& a, const Picture& b);
// The share (0 ... 1) of pixels of which some channel differs by more than `threshold`: a mean
// over the whole picture hides a small object drawn wrong.
double shareDiffering(const Picture& a, const Picture& b, int threshold = 16);

}  // namespace testing_support
