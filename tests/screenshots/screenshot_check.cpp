// Checks that a screenshot shows what a player would see: a picture (not a blank or one-colour
// frame), sky in its top rows, ground in its bottom rows, and text where the UI draws it.
//
//   screenshot_check FILE [--sky X0,Y0,X1,Y1] [--ground X0,Y0,X1,Y1] [--text X0,Y0,X1,Y1]...
//
// Regions are fractions of the picture, origin at the top left; the ground is checked against
// the sky region named before it. Exit 0 when every check holds.

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Pixels are packed as three bytes each, row after row from the top, with no padding. In a picture
// 100 wide, at(5, 2) points at byte (2 * 100 + 5) * 3 = 615. Nothing checks the range here, so
// callers keep x below w and y below h.
struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  const unsigned char* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 3]; }
};

struct Mean {
  double r = 0, g = 0, b = 0;
};

// Averages each channel over a half-open region: x1 and y1 are excluded. An empty region gives
// zeros instead of a division by zero.
Mean meanOf(const Image& im, int x0, int y0, int x1, int y1) {
  Mean m;
  double n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = im.at(x, y);
      m.r += p[0];
      m.g += p[1];
      m.b += p[2];
      ++n;
    }
  if (n > 0) {
    m.r /= n;
    m.g /= n;
    m.b /= n;
  }
  return m;
}

// The Rec. 709 weights add up to 1, so the result stays on the 0 to 255 scale of the bytes.
double luminance(const unsigned char* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; }

// Hands the verdict back so that main can fold it into its total. A failed check does not end the
// run, and later ones still print their own line.
bool check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what.c_str());
  return ok;
}

}  // namespace

// Exit 1 means that a check failed. Exit 2 means that the checks could not be carried out: no file
// named, an unreadable picture or a bad argument.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screenshot_check FILE [--sky R] [--ground R] [--text R]... (R = X0,Y0,X1,Y1)\n");
    return 2;
  }
  Image im;
  int comp = 0;
  // The last argument makes stb_image deliver three channels whatever the file holds, which
  // Image::at relies on; comp receives the file's own channel count.
  unsigned char* data = stbi_load(argv[1], &im.w, &im.h, &comp, 3);
  if (!data) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  im.px.assign(data, data + static_cast<size_t>(im.w) * im.h * 3);
  stbi_image_free(data);

  bool all = true;
  // Not blank: a spread of brightness and many colours.
  {
    double sum = 0, sq = 0;
    std::set<int> colours;
    for (int y = 0; y < im.h; y += 2)
      for (int x = 0; x < im.w; x += 2) {
        const unsigned char* p = im.at(x, y);
        const double l = luminance(p);
        sum += l;
        sq += l * l;
        // Keeps the top five bits of each channel, so nearly equal shades count as one colour: 200
        // and 207 both become 25. This stops faint noise from passing for variety.
        colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
      }
    const double n = static_cast<double>((im.w / 2) * (im.h / 2));
    // Standard deviation as the mean of the squares less the square of the mean. Rounding can push
    // that just below zero for a flat picture, and the max keeps it out of the square root.
    const double sd = std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n)));
    all &= check(sd > 12 && colours.size() > 200, "picture is not blank (brightness spread " +
                                                      std::to_string(static_cast<int>(sd)) + ", " +
                                                      std::to_string(colours.size()) + " colours)");
  }
  // Stands in for the measured sky when a --ground comes before any --sky.
  Mean sky{90, 140, 220};
  auto region = [&](const char* text, int& x0, int& y0, int& x1, int& y1) {
    double f[4] = {0, 0, 0, 0};
    if (std::sscanf(text, "%lf,%lf,%lf,%lf", &f[0], &f[1], &f[2], &f[3]) != 4) return false;
    x0 = static_cast<int>(f[0] * im.w);
    y0 = static_cast<int>(f[1] * im.h);
    // A region is at least one pixel wide and high, so a very thin one still has something to
    // average.
    x1 = std::max(x0 + 1, static_cast<int>(f[2] * im.w));
    y1 = std::max(y0 + 1, static_cast<int>(f[3] * im.h));
    return true;
  };
  auto rgb = [](const Mean& m) {
    return std::to_string(static_cast<int>(m.r)) + "," + std::to_string(static_cast<int>(m.g)) + "," +
           std::to_string(static_cast<int>(m.b));
  };
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if ((a == "--sky" || a == "--ground") && (i + 1 >= argc || !region(argv[i + 1], x0, y0, x1, y1))) return 2;
    if (a == "--sky") {
      ++i;
      // Replaces the sky that later --ground checks compare with, so the order of the arguments
      // matters.
      sky = meanOf(im, x0, y0, x1, y1);
      all &= check(sky.b > sky.r + 10 && sky.b > 90, std::string("sky in ") + argv[i] + " (mean " + rgb(sky) + ")");
    } else if (a == "--ground") {
      ++i;
      const Mean g = meanOf(im, x0, y0, x1, y1);
      // Channel differences are added up: the starting sky of 90,140,220 against a ground of
      // 110,100,70 gives 20 + 40 + 150 = 210, well over the 60 needed.
      const double diff = std::fabs(sky.r - g.r) + std::fabs(sky.g - g.g) + std::fabs(sky.b - g.b);
      // Being unlike the sky is not enough: a mean whose blue beats red by more than 25 and also
      // beats green still fails as ground.
      all &= check(diff > 60 && !(g.b > g.r + 25 && g.b > g.g),
                   std::string("ground in ") + argv[i] + ", unlike the sky (mean " + rgb(g) + ")");
    } else if (a == "--text" && i + 1 < argc) {
      double f[4] = {0, 0, 0, 0};
      if (std::sscanf(argv[++i], "%lf,%lf,%lf,%lf", &f[0], &f[1], &f[2], &f[3]) != 4) return 2;
      const int x0 = static_cast<int>(f[0] * im.w), y0 = static_cast<int>(f[1] * im.h);
      const int x1 = static_cast<int>(f[2] * im.w), y1 = static_cast<int>(f[3] * im.h);
      // Text shows as many small strokes: pixels far from the region's usual brightness, with
      // sharp steps between neighbours.
      std::vector<double> lum;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) lum.push_back(luminance(im.at(x, y)));
      std::vector<double> sorted = lum;
      std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
      // Where glyphs cover less than half the region, the median is the background's brightness,
      // so light text on dark and dark text on light are measured alike.
      const double median = sorted[sorted.size() / 2];
      int strokes = 0, edges = 0;
      // Columns stop one short of x1 because each pixel is compared with its right-hand neighbour.
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1 - 1; ++x) {
          const double l = luminance(im.at(x, y)), r = luminance(im.at(x + 1, y));
          strokes += std::fabs(l - median) > 70 ? 1 : 0;
          edges += std::fabs(l - r) > 60 ? 1 : 0;
        }
      const int area = (x1 - x0) * (y1 - y0);
      // Both counts are needed. In a 200 by 50 region the limits are 50 stroke pixels and 33
      // edges; a plain bright block of 100 by 10 has 1000 stroke pixels but only 20 edges, so it
      // fails.
      all &= check(strokes > area / 200 && edges > area / 300, std::string("text drawn in ") + argv[i] + " (" +
                                                                   std::to_string(strokes) + " stroke pixels, " +
                                                                   std::to_string(edges) + " edges)");
    } else {
      std::fprintf(stderr, "unknown check %s\n", a.c_str());
      return 2;
    }
  }
  return all ? 0 : 1;
}
