// Writes the house-ad feeds the game ships with, and their banners: assets/feeds/Main.json and
// Backpress.json promoting the maker's other apps, a 320 x 100 main banner and a 300 x 250
// back-screen banner per app. Run it again after changing an app below; raise kImageStamp so that
// installed games fetch the new pictures instead of their cached ones.
//
//   feed_gen [ASSET_DIR]     (default: the source tree's assets folder)

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// Goes after the question mark of each imgurl, as in harbor_hopper_main.png?1, so a new number
// gives a new address while the file name stays the same.
constexpr int kImageStamp = 1;
constexpr const char* kStoreHost = "apps.tarnwick.example";

struct Rgb {
  float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Each value has its own case in drawIcon; one added without a case would get the bare tile.
enum class Icon { Boat, Skyline, Canyon, Tram, Puzzle, Snowflake, Apple, Runner, Lighthouse };

// The package must be unique, as appNamed returns the first match. The name also makes the picture
// file names, so changing it writes new files and leaves the old ones.
struct App {
  std::string package;  // after "com.tarnwick."
  std::string name;
  std::string tagline;
  Rgb top, bottom;  // background gradient
  Icon icon;
};

// Slots of the main feed, slot 1 first; the file lists them the other way round.
const std::vector<std::vector<App>> kMainSlots = {
    {{"harborhopper", "Harbor Hopper", "Dock to dock", {0.13f, 0.55f, 0.86f}, {0.05f, 0.24f, 0.52f}, Icon::Boat},
     {"skylinestunts",
      "Skyline Stunts",
      "Ride the roofs",
      {0.98f, 0.55f, 0.24f},
      {0.72f, 0.16f, 0.36f},
      Icon::Skyline}},
    {{"canyoncrawler", "Canyon Crawler", "Rock by rock", {0.91f, 0.49f, 0.22f}, {0.48f, 0.19f, 0.10f}, Icon::Canyon},
     {"tramtycoon", "Tram Tycoon", "Build the lines", {0.27f, 0.72f, 0.45f}, {0.07f, 0.36f, 0.29f}, Icon::Tram}},
    {{"puzzleparade",
      "Puzzle Parade",
      "Tiles on the march",
      {0.68f, 0.42f, 0.93f},
      {0.33f, 0.15f, 0.62f},
      Icon::Puzzle},
     {"snowdriftrally",
      "Snowdrift Rally",
      "Slide into winter",
      {0.55f, 0.82f, 0.97f},
      {0.16f, 0.39f, 0.70f},
      Icon::Snowflake}},
    {{"orchardrush", "Orchard Rush", "Pick them fast", {0.93f, 0.33f, 0.33f}, {0.55f, 0.08f, 0.20f}, Icon::Apple},
     {"rooftoprunner",
      "Rooftop Runner",
      "Never look down",
      {0.27f, 0.29f, 0.45f},
      {0.09f, 0.09f, 0.20f},
      Icon::Runner}},
    {{"lighthousekeeper",
      "Lighthouse Keeper",
      "Keep the light on",
      {0.16f, 0.33f, 0.53f},
      {0.04f, 0.09f, 0.22f},
      Icon::Lighthouse}},
};

// The back screen's apps, in file order.
const std::vector<std::string> kBackApps = {"harborhopper", "tramtycoon",     "puzzleparade",
                                            "orchardrush",  "snowdriftrally", "canyoncrawler"};

// The reference points into kMainSlots, which lives as long as the program. A package in kBackApps
// that isn't in that table throws, and main ends with status 1.
const App& appNamed(const std::string& package) {
  for (const auto& slot : kMainSlots)
    for (const auto& app : slot)
      if (app.package == package) return app;
  throw std::runtime_error("no app " + package);
}

std::string fileStem(const App& app) {
  std::string s;
  // "Harbor Hopper" becomes harbor_hopper. std::tolower needs a value that fits unsigned char, and
  // a plain char may be negative, hence the inner cast.
  for (char c : app.name) s += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An RGBA picture with coverage-based drawing: every shape is sampled 4 x 4 times a pixel.
class Canvas {
 public:
  // Every byte starts at 255, an opaque white. blend changes only the three colour bytes, so the
  // finished picture has no transparency.
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h * 4), 255) {}
  int width() const { return w_; }
  int height() const { return h_; }

  // All drawing ends here, pixel by pixel. Pixels outside the canvas are dropped, so shapes may
  // hang over the edge, as the pale circles on the banners do.
  void blend(int x, int y, Rgb c, float alpha) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || alpha <= 0) return;
    alpha = std::min(alpha, 1.0f);
    uint8_t* p = &px_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
    const float src[3] = {c.r, c.g, c.b};
    // A weighted mean of the old and new byte, rounded: white at alpha 0.5 over 100 gives 50 +
    // 127.5 = 177.5, stored as 178.
    for (int i = 0; i < 3; ++i)
      p[i] = static_cast<uint8_t>(std::lround(p[i] * (1 - alpha) + std::clamp(src[i], 0.0f, 1.0f) * 255 * alpha));
  }

  // On 320 x 100 the divisor is 100 + 80 = 180, so t is 0 at the top left, 99 / 180 = 0.55 at the
  // bottom left and about 0.99 at the bottom right. It overwrites the whole canvas and so has to
  // come before the other shapes.
  void gradient(Rgb top, Rgb bottom) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        // A slight diagonal keeps the gradient from looking flat.
        const float t = std::clamp((y + 0.25f * x) / (h_ + 0.25f * w_), 0.0f, 1.0f);
        blend(x, y, mix(top, bottom, t), 1);
      }
  }

  // Fills where `inside(x, y)` holds, within the box, in colour `c` at opacity `alpha`.
  void fill(float x0, float y0, float x1, float y1, Rgb c, float alpha,
            const std::function<bool(float, float)>& inside) {
    // The box only chooses which pixels are tested: it is rounded outwards and cut to the canvas.
    // A box smaller than the shape would clip it.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int ix1 = std::min(w_ - 1, static_cast<int>(std::ceil(x1))),
              iy1 = std::min(h_ - 1, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y)
      for (int x = ix0; x <= ix1; ++x) {
        int hits = 0;
        // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel each way. The share of hits
        // scales the opacity, which smooths edges: 8 of 16 at alpha 0.9 blend at 0.45.
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
        blend(x, y, c, alpha * hits / 16.0f);
      }
  }

  void circle(float cx, float cy, float r, Rgb c, float alpha = 1) {
    fill(cx - r, cy - r, cx + r, cy + r, c, alpha,
         [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
  }

  void roundRect(float x, float y, float w, float h, float r, Rgb c, float alpha = 1) {
    fill(x, y, x + w, y + h, c, alpha, [=](float px, float py) {
      // dx and dy tell how far the point lies beyond an inner rectangle that is r smaller on each
      // side. Only in a corner are both above 0, which cuts a quarter circle there. r = 0 gives
      // sharp corners and r = h / 2 a pill; r must not exceed half the shorter side.
      const float dx = std::max({x + r - px, 0.0f, px - (x + w - r)});
      const float dy = std::max({y + r - py, 0.0f, py - (y + h - r)});
      return px >= x && px <= x + w && py >= y && py <= y + h && dx * dx + dy * dy <= r * r;
    });
  }

  void polygon(const std::vector<std::pair<float, float>>& pts, Rgb c, float alpha = 1) {
    // Starting far out of range lets the first point set every bound. An empty list leaves the box
    // inside out, and fill then tests no pixel.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto [x, y] : pts) {
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
    fill(x0, y0, x1, y1, c, alpha, [&](float px, float py) {
      // Even-odd rule: a ray to the right flips this at each edge it crosses, so an odd number of
      // crossings means inside.
      bool in = false;
      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const auto [xi, yi] = pts[i];
        const auto [xj, yj] = pts[j];
        // An edge counts only when its ends lie on different sides of the ray, an end exactly on
        // it going with those above. That counts a corner shared by two edges correctly and skips
        // level edges before the division by yj - yi.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
      }
      return in;
    });
  }

  // A thick line with round ends.
  void segment(float ax, float ay, float bx, float by, float r, Rgb c, float alpha = 1) {
    fill(std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r, c, alpha,
         [=](float px, float py) {
           const float vx = bx - ax, vy = by - ay;
           // Where the nearest point of the line lies, from 0 at a to 1 at b. The clamp makes
           // points past an end measure to that end, which rounds it. The ends must differ, since
           // the squared length is the divisor.
           const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
           const float dx = px - (ax + t * vx), dy = py - (ay + t * vy);
           return dx * dx + dy * dy <= r * r;
         });
  }

  bool writePng(const std::filesystem::path& file) const {
    return stbi_write_png(file.string().c_str(), w_, h_, 4, px_.data(), w_ * 4) != 0;
  }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

// Measures and draws single lines of text. Each char is taken as a code point of its own, so texts
// have to be ASCII.
class Font {
 public:
  explicit Font(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    data_.assign(std::istreambuf_iterator<char>(in), {});
    if (data_.empty() || !stbtt_InitFont(&info_, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0)))
      throw std::runtime_error("cannot read the font " + file.string());
  }

  // Adds up advances and the kerning between neighbours, scaled from font units to pixels. draw
  // moves along by the same sums, so both must change together or centred text drifts.
  float width(const std::string& text, float px) const {
    const float scale = stbtt_ScaleForPixelHeight(&info_, px);
    float w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info_, text[i], &advance, &bearing);
      w += advance * scale;
      if (i + 1 < text.size()) w += scale * stbtt_GetCodepointKernAdvance(&info_, text[i], text[i + 1]);
    }
    return w;
  }

  // The largest size up to `px` at which `text` fits in `maxWidth`.
  float fit(const std::string& text, float px, float maxWidth) const {
    while (px > 8 && width(text, px) > maxWidth) px -= 0.5f;
    // The steps stop at 8, so a text too long even at that size is still wider than maxWidth.
    return px;
  }

  // Draws `text` with its left end at x and its baseline at y.
  void draw(Canvas& canvas, const std::string& text, float x, float baseline, float px, Rgb c, float alpha = 1) const {
    const float scale = stbtt_ScaleForPixelHeight(&info_, px);
    for (size_t i = 0; i < text.size(); ++i) {
      int w = 0, h = 0, xoff = 0, yoff = 0;
      // The fraction of x goes into rasterising the glyph, the whole part into its column: 100.4
      // gives a shift of 0.4 and column 100 + xoff. Without it letters would snap to whole pixels
      // and look unevenly spaced.
      const float shift = x - std::floor(x);
      unsigned char* glyph =
          stbtt_GetCodepointBitmapSubpixel(&info_, scale, scale, shift, 0, text[i], &w, &h, &xoff, &yoff);
      for (int gy = 0; gy < h; ++gy)
        for (int gx = 0; gx < w; ++gx)
          canvas.blend(static_cast<int>(std::floor(x)) + xoff + gx, static_cast<int>(std::lround(baseline)) + yoff + gy,
                       c, alpha * glyph[gy * w + gx] / 255.0f);
      stbtt_FreeBitmap(glyph, nullptr);
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info_, text[i], &advance, &bearing);
      x += advance * scale;
      if (i + 1 < text.size()) x += scale * stbtt_GetCodepointKernAdvance(&info_, text[i], text[i + 1]);
    }
  }

 private:
  // The bytes of the font file. info_ refers to them, so they must stay in place and unchanged
  // while it is used.
  std::vector<unsigned char> data_;
  stbtt_fontinfo info_{};
};

const Rgb kWhite{1, 1, 1};
const Rgb kShadow{0, 0, 0};

// The app's icon in a box of size s at (x, y): a light rounded tile with a shape in the app's colour.
void drawIcon(Canvas& c, const App& app, float x, float y, float s) {
  // Painted from back to front: the shadow, a little right and down, then the tile, then the
  // shape.
  c.roundRect(x + s * 0.03f, y + s * 0.06f, s, s, s * 0.22f, kShadow, 0.25f);
  c.roundRect(x, y, s, s, s * 0.22f, kWhite, 0.95f);
  const Rgb ink = app.bottom, accent = app.top;
  // These turn fractions of the tile into pixels, so shapes scale with s: with x = 14 and s = 72,
  // X(0.50f) is 50.
  auto X = [&](float f) { return x + f * s; };
  auto Y = [&](float f) { return y + f * s; };
  switch (app.icon) {
    case Icon::Boat:
      c.polygon({{X(0.50f), Y(0.18f)}, {X(0.50f), Y(0.62f)}, {X(0.24f), Y(0.62f)}}, accent);
      c.polygon({{X(0.55f), Y(0.26f)}, {X(0.55f), Y(0.62f)}, {X(0.74f), Y(0.62f)}}, ink);
      c.polygon({{X(0.16f), Y(0.67f)}, {X(0.84f), Y(0.67f)}, {X(0.72f), Y(0.82f)}, {X(0.28f), Y(0.82f)}}, ink);
      break;
    case Icon::Skyline: {
      // Left edge and top of each bar. The height follows from the top so that all stand on 0.84:
      // a top of 0.20 gives 0.64 of s.
      const float bars[][2] = {{0.14f, 0.50f}, {0.30f, 0.28f}, {0.46f, 0.40f}, {0.62f, 0.20f}, {0.78f, 0.46f}};
      for (const auto& b : bars) c.roundRect(X(b[0]), Y(b[1]), s * 0.13f, s * (0.84f - b[1]), s * 0.02f, ink);
      c.circle(X(0.76f), Y(0.22f), s * 0.08f, accent);
      break;
    }
    case Icon::Canyon:
      c.polygon({{X(0.10f), Y(0.82f)}, {X(0.40f), Y(0.26f)}, {X(0.66f), Y(0.82f)}}, ink);
      c.polygon({{X(0.42f), Y(0.82f)}, {X(0.66f), Y(0.40f)}, {X(0.90f), Y(0.82f)}}, accent);
      c.circle(X(0.76f), Y(0.24f), s * 0.07f, accent);
      break;
    case Icon::Tram:
      c.segment(X(0.20f), Y(0.18f), X(0.80f), Y(0.18f), s * 0.025f, ink);
      c.segment(X(0.50f), Y(0.18f), X(0.50f), Y(0.30f), s * 0.025f, ink);
      c.roundRect(X(0.18f), Y(0.30f), s * 0.64f, s * 0.40f, s * 0.08f, ink);
      c.roundRect(X(0.25f), Y(0.37f), s * 0.22f, s * 0.14f, s * 0.03f, kWhite);
      c.roundRect(X(0.53f), Y(0.37f), s * 0.22f, s * 0.14f, s * 0.03f, kWhite);
      c.circle(X(0.32f), Y(0.76f), s * 0.07f, accent);
      c.circle(X(0.68f), Y(0.76f), s * 0.07f, accent);
      break;
    case Icon::Puzzle:
      c.roundRect(X(0.18f), Y(0.18f), s * 0.30f, s * 0.30f, s * 0.06f, ink);
      c.roundRect(X(0.52f), Y(0.18f), s * 0.30f, s * 0.30f, s * 0.06f, accent);
      c.roundRect(X(0.18f), Y(0.52f), s * 0.30f, s * 0.30f, s * 0.06f, accent);
      c.roundRect(X(0.52f), Y(0.52f), s * 0.30f, s * 0.30f, s * 0.06f, ink);
      break;
    case Icon::Snowflake:
      for (int i = 0; i < 3; ++i) {
        // Three lines through the centre, 60 degrees apart and the first upright, make six arms.
        const float a = static_cast<float>(i) * 3.14159265f / 3 + 3.14159265f / 2;
        const float dx = std::cos(a) * s * 0.32f, dy = std::sin(a) * s * 0.32f;
        c.segment(X(0.5f) - dx, Y(0.5f) - dy, X(0.5f) + dx, Y(0.5f) + dy, s * 0.045f, ink);
      }
      c.circle(X(0.5f), Y(0.5f), s * 0.09f, accent);
      break;
    case Icon::Apple:
      c.circle(X(0.40f), Y(0.56f), s * 0.24f, ink);
      c.circle(X(0.60f), Y(0.56f), s * 0.24f, ink);
      c.segment(X(0.50f), Y(0.34f), X(0.54f), Y(0.18f), s * 0.03f, ink);
      c.polygon({{X(0.56f), Y(0.26f)}, {X(0.70f), Y(0.14f)}, {X(0.78f), Y(0.20f)}, {X(0.62f), Y(0.30f)}}, accent);
      break;
    case Icon::Runner:
      c.circle(X(0.58f), Y(0.22f), s * 0.08f, ink);
      // Joined strokes repeat an end point, such as (0.44, 0.56) where three of them meet; moving
      // one means moving the others.
      c.segment(X(0.54f), Y(0.34f), X(0.44f), Y(0.56f), s * 0.05f, ink);
      c.segment(X(0.44f), Y(0.56f), X(0.60f), Y(0.70f), s * 0.045f, ink);
      c.segment(X(0.60f), Y(0.70f), X(0.56f), Y(0.86f), s * 0.045f, ink);
      c.segment(X(0.44f), Y(0.56f), X(0.28f), Y(0.76f), s * 0.045f, ink);
      c.segment(X(0.52f), Y(0.38f), X(0.72f), Y(0.48f), s * 0.04f, accent);
      c.segment(X(0.52f), Y(0.38f), X(0.32f), Y(0.40f), s * 0.04f, accent);
      break;
    case Icon::Lighthouse:
      // The beam comes first so that the lamp drawn later covers its narrow end.
      c.polygon({{X(0.50f), Y(0.30f)}, {X(0.92f), Y(0.18f)}, {X(0.92f), Y(0.42f)}}, accent, 0.6f);
      c.polygon({{X(0.40f), Y(0.34f)}, {X(0.60f), Y(0.34f)}, {X(0.68f), Y(0.84f)}, {X(0.32f), Y(0.84f)}}, ink);
      c.roundRect(X(0.38f), Y(0.20f), s * 0.24f, s * 0.14f, s * 0.03f, accent);
      c.roundRect(X(0.35f), Y(0.52f), s * 0.30f, s * 0.07f, 0, kWhite, 0.8f);
      break;
  }
}

void shadowedText(Canvas& c, const Font& f, const std::string& text, float x, float baseline, float px) {
  // The shadow has to come first, or it would darken the white letters.
  f.draw(c, text, x + 1, baseline + 2, px, kShadow, 0.35f);
  f.draw(c, text, x, baseline, px, kWhite);
}

Canvas mainBanner(const App& app, const Font& bold, const Font& regular) {
  Canvas c(320, 100);
  c.gradient(app.top, app.bottom);
  c.circle(300, 8, 60, kWhite, 0.07f);
  drawIcon(c, app, 14, 14, 72);
  // The name starts at 100, past the icon's right edge at 14 + 72 = 86. A limit of 206 ends it at
  // 306, 14 pixels from the border.
  const float nameSize = bold.fit(app.name, 28, 206);
  shadowedText(c, bold, app.name, 100, 50, nameSize);
  regular.draw(c, app.tagline, 101, 72, 14, kWhite, 0.9f);
  c.roundRect(234, 76, 74, 18, 9, kWhite, 0.95f);
  // The pill runs from 234 to 308, so its middle is 271; half the word's width is taken off to
  // centre it.
  const float w = bold.width("FREE", 11);
  bold.draw(c, "FREE", 271 - w / 2, 89, 11, app.bottom);
  return c;
}

Canvas backBanner(const App& app, const Font& bold, const Font& regular) {
  Canvas c(300, 250);
  c.gradient(app.top, app.bottom);
  c.circle(20, 20, 90, kWhite, 0.06f);
  c.circle(280, 230, 70, kWhite, 0.06f);
  drawIcon(c, app, 105, 22, 90);
  const float nameSize = bold.fit(app.name, 30, 270);
  // Measured at the size fit chose; at the full 30 a shrunk name would sit left of the middle.
  // Icon, texts and pill all centre on 150, half the banner's width.
  shadowedText(c, bold, app.name, 150 - bold.width(app.name, nameSize) / 2, 150, nameSize);
  const float tw = regular.width(app.tagline, 15);
  regular.draw(c, app.tagline, 150 - tw / 2, 174, 15, kWhite, 0.9f);
  c.roundRect(90, 194, 120, 36, 18, kWhite, 0.95f);
  const float pw = bold.width("PLAY NOW", 15);
  bold.draw(c, "PLAY NOW", 150 - pw / 2, 218, 15, app.bottom);
  return c;
}

nlohmann::ordered_json entry(const std::string& slotid, const App& app, const std::string& image) {
  // ordered_json keeps the keys in this order. imgurl is a bare file name, as the pictures are
  // saved beside the feeds.
  return {{"slotid", slotid},
          {"adurl", std::string("https://") + kStoreHost + "/store/apps/details?id=com.tarnwick." + app.package},
          {"imgurl", image + "?" + std::to_string(kImageStamp)}};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // The folder must already hold the two fonts under fonts; feeds is made when missing.
    const std::filesystem::path assets = argc > 1 ? argv[1] : TT_DEFAULT_ASSET_DIR;
    const std::filesystem::path out = assets / "feeds";
    std::filesystem::create_directories(out);
    const Font bold(assets / "fonts" / "DejaVuSans-Bold.ttf");
    const Font regular(assets / "fonts" / "DejaVuSans.ttf");

    // A failed picture ends the run before either feed is written, as both come last.
    auto save = [&](const Canvas& c, const std::string& name) {
      if (!c.writePng(out / name)) throw std::runtime_error("cannot write " + (out / name).string());
    };

    nlohmann::ordered_json mainSlots = nlohmann::ordered_json::array();
    // The test comes before the countdown, so the unsigned index still reaches 0 and the loop then
    // ends. The first entry is 5a and the last 1a.
    for (size_t s = kMainSlots.size(); s-- > 0;) {
      const auto& slot = kMainSlots[s];
      // Written back to front, so that once the game reverses the array they count in the order above.
      for (size_t e = slot.size(); e-- > 0;) {
        const App& app = slot[e];
        const std::string image = fileStem(app) + "_main.png";
        save(mainBanner(app, bold, regular), image);
        // The id names the place in kMainSlots: s = 3 and e = 1 give 4b, Rooftop Runner.
        mainSlots.push_back(entry(std::to_string(s + 1) + static_cast<char>('a' + e), app, image));
      }
    }
    nlohmann::ordered_json backSlots = nlohmann::ordered_json::array();
    for (size_t i = 0; i < kBackApps.size(); ++i) {
      const App& app = appNamed(kBackApps[i]);
      const std::string image = fileStem(app) + "_back.png";
      save(backBanner(app, bold, regular), image);
      // All apps share slot 1 and take letters by position, 1a to 1f for the six of them.
      backSlots.push_back(entry("1" + std::string(1, static_cast<char>('a' + i)), app, image));
    }
    std::ofstream(out / "Main.json") << nlohmann::ordered_json{{"slots", mainSlots}}.dump(2) << "\n";
    std::ofstream(out / "Backpress.json") << nlohmann::ordered_json{{"slots", backSlots}}.dump(2) << "\n";
    std::cout << "feeds and banners written to " << out.string() << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "feed_gen: " << e.what() << "\n";
    return 1;
  }
}
