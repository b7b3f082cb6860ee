/*
 * Loads a TrueType font and turns text into textured quads, baking glyph bitmaps on demand into
 * one atlas. A layout decodes UTF-8 to glyph items, breaks them into lines, bakes what is not yet
 * in the atlas, and then places a quad per visible glyph. Metrics stay in font units until
 * multiplied by a scale, while bitmaps are baked at whole pixel sizes and stretched to the size
 * asked for. Measuring shares the decoding and line breaking, so it agrees with layout, but leaves
 * the atlas alone.
 */
#include "engine/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <unordered_map>

#include "engine/render/texture.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr size_t kMaxFontFileBytes = 64u << 20;
constexpr float kMaxPixelSize = 4096;
constexpr int kGlyphPadding = 1;  // empty pixels between glyphs so filtering does not bleed

// Big-endian, as TrueType files store numbers; the caller makes sure that four bytes from `at`
// exist.
uint32_t readBe32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | uint32_t{b[at + 3]};
}

// stb_truetype trusts the table directory, so a truncated or foreign file is refused here
// before it reads past the end.
bool tableDirectoryFits(const std::vector<uint8_t>& b) {
  if (b.size() < 12) return false;
  const size_t tables = (size_t{b[4]} << 8) | b[5];
  // A 12-byte header is followed by 16 bytes per table, so 10 tables need at least 172 bytes
  // before any record is read.
  if (tables == 0 || 12 + tables * 16 > b.size()) return false;
  for (size_t i = 0; i < tables; ++i) {
    const size_t rec = 12 + i * 16;
    // Held in 64 bits so that the sum of two 32-bit values cannot wrap round and pass the check.
    const uint64_t offset = readBe32(b, rec + 8);
    const uint64_t length = readBe32(b, rec + 12);
    if (offset + length > b.size()) return false;
  }
  return true;
}

bool isBreakSpace(char32_t c) { return c == ' ' || c == '\t'; }

}  // namespace

// Needs pos < text.size(). Every path moves pos on by at least one byte, so a loop over the text
// ends. A malformed sequence costs one byte and yields the replacement character, and decoding
// resumes at the next byte. The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC.
char32_t decodeUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // pos + extra is the index of the sequence's last byte, which must lie inside the text.
  if (pos + static_cast<size_t>(extra) >= text.size()) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    const uint8_t b = byte(pos + static_cast<size_t>(i));
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, values past the Unicode range and surrogates: C0 80 decodes to 0,
  // below the two-byte minimum of 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += static_cast<size_t>(extra) + 1;
  return cp;
}

struct Font::Impl {
  struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;  // place in the atlas, y from the top row
    int xoff = 0, yoff = 0;          // bitmap corner from the pen on the baseline, y down, baked pixels
  };
  // A row of the atlas filled from left to right; x is the next free column.
  struct Shelf {
    int y = 0, height = 0, x = 0;
  };
  struct Item {
    char32_t cp = 0;
    int glyph = 0;
  };
  struct Line {
    size_t begin = 0, end = 0;
    float width = 0;
  };
  // Cleared means that this glyph was placed but every glyph baked before it is gone.
  enum class Placed { Ok, Cleared, NoRoom };

  std::string name;
  // info points into this buffer, so it must stay unchanged for as long as the font lives.
  std::vector<uint8_t> bytes;
  stbtt_fontinfo info{};
  Options options;
  int ascent = 0, descent = 0, lineGap = 0;
  float scalePerPixel = 0;  // font units to pixels for a size of one pixel

  std::shared_ptr<Texture> atlas;
  int atlasSize = 0;
  std::vector<Shelf> shelves;
  int nextShelfY = 0;
  std::vector<uint8_t> work;  // the atlas pixels while a layout bakes glyphs
  bool dirty = false;

  std::unordered_map<uint64_t, Glyph> glyphs;  // (baked size, glyph index)
  std::unordered_map<char32_t, int> glyphIndex;
  std::unordered_map<uint64_t, int> kerning;

  static uint64_t key(int a, int b) {
    // Going through uint32_t keeps a negative number from spreading its sign bits over the other
    // half of the key.
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
  }

  static std::vector<uint8_t> blank(int size) {
    // White with zero alpha: baking writes alpha only, so filtering at a glyph's edge does not mix
    // in another colour.
    std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 255);
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
    return px;
  }

  // Falls back to the replacement character, then to '?', and at worst to glyph 0. The outcome is
  // cached under the requested character, so the fallbacks are searched once for each.
  int glyphFor(char32_t cp) {
    auto it = glyphIndex.find(cp);
    if (it != glyphIndex.end()) return it->second;
    int g = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    if (g == 0) g = stbtt_FindGlyphIndex(&info, static_cast<int>(kReplacement));
    if (g == 0) g = stbtt_FindGlyphIndex(&info, '?');
    glyphIndex.emplace(cp, g);
    return g;
  }

  float advance(int g) const {
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info, g, &adv, &lsb);
    return static_cast<float>(adv);
  }

  float kern(int prev, int g) {
    // A negative prev marks the start of a line, where there is nothing to kern against.
    if (prev < 0) return 0;
    const uint64_t k = key(prev, g);
    auto it = kerning.find(k);
    if (it == kerning.end()) it = kerning.emplace(k, stbtt_GetGlyphKernAdvance(&info, prev, g)).first;
    return static_cast<float>(it->second);
  }

  // Drops carriage returns and other control characters and turns tabs into single spaces. A
  // newline stays as an item with glyph 0; breakLines leaves it outside the line ranges, so it is
  // not drawn.
  std::vector<Item> decode(std::string_view text) {
    std::vector<Item> items;
    items.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
      char32_t cp = decodeUtf8(text, pos);
      if (cp == '\r') continue;
      if (cp == '\t') cp = ' ';
      if (cp < 0x20 && cp != '\n') continue;
      items.push_back({cp, cp == '\n' ? 0 : glyphFor(cp)});
    }
    return items;
  }

  // Splits into lines at "\n" and, when maxWidth > 0, between words or, for a word wider than
  // the line, between letters.
  std::vector<Line> breakLines(const std::vector<Item>& items, float scale, float maxWidth) {
    std::vector<Line> lines;
    if (items.empty()) return lines;
    const size_t npos = static_cast<size_t>(-1);
    size_t start = 0;
    float pen = 0;
    int prev = -1;
    size_t lastSpace = npos;
    // A line ended by wrapping drops the spaces it broke at.
    auto finish = [&](size_t end, size_t next, bool byWrap) {
      lines.push_back({start, end, 0});
      start = next;
      if (byWrap)
        while (start < items.size() && isBreakSpace(items[start].cp)) ++start;
      pen = 0;
      prev = -1;
      lastSpace = npos;
    };
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      if (it.cp == '\n') {
        finish(i, i + 1, false);
        continue;
      }
      const float adv = (kern(prev, it.glyph) + advance(it.glyph)) * scale;
      // A space does not cause a wrap itself, so it may hang past the edge; the trimming below
      // takes it off the line.
      if (isBreakSpace(it.cp)) {
        lastSpace = i;
      } else if (maxWidth > 0 && i > start && pen + adv > maxWidth + 0.01f) {
        // A space at the very start is no break point, since it would give an empty line; the word
        // is split instead.
        if (lastSpace != npos && lastSpace > start) {
          finish(lastSpace, lastSpace + 1, true);
        } else {
          finish(i, i, true);
        }
        // With items 10 wide and a width of 35, "ab cd" overflows at 'c': the line is [0, 2),
        // start becomes 3, and i = 2 is stepped back up to 3 by the loop.
        i = start - 1;  // walk the rest again from the new line's start
        continue;
      }
      pen += adv;
      prev = it.glyph;
    }
    // Added even when empty, so text ending in a newline counts a last blank line.
    lines.push_back({start, items.size(), 0});
    // Widths are summed only after trimming, so trailing spaces do not shift centred or
    // right-aligned lines.
    for (Line& l : lines) {
      while (l.end > l.begin && isBreakSpace(items[l.end - 1].cp)) --l.end;
      float w = 0;
      int p = -1;
      for (size_t i = l.begin; i < l.end; ++i) {
        w += (kern(p, items[i].glyph) + advance(items[i].glyph)) * scale;
        p = items[i].glyph;
      }
      l.width = w;
    }
    return lines;
  }

  // The line gap counts between lines but not after the last. With ascent 800, descent -200, gap
  // 100 and a scale of 0.001, three lines at size 20 take 2 * 22 + 20 = 64.
  float blockHeight(size_t lineCount, float pixelSize) const {
    if (lineCount == 0) return 0;
    const float s = scalePerPixel * pixelSize;
    return static_cast<float>(lineCount - 1) * lineHeight(pixelSize) + static_cast<float>(ascent - descent) * s;
  }
  float lineHeight(float pixelSize) const {
    return static_cast<float>(ascent - descent + lineGap) * scalePerPixel * pixelSize;
  }

  // Copies the atlas out at the first change only; later changes go to the same copy until commit
  // hands it back. Anything that writes to `work` must call this first.
  void beginWrite() {
    if (dirty) return;
    work = atlas->pixels();
    dirty = true;
  }
  void commit() {
    if (!dirty) return;
    atlas->setPixels(atlasSize, atlasSize, std::move(work));
    work.clear();
    dirty = false;
  }

  bool findSpace(int w, int h, int& x, int& y) {
    const int pw = w + kGlyphPadding, ph = h + kGlyphPadding;
    for (Shelf& s : shelves) {
      // Accepts a shelf only slightly taller than needed, to limit wasted rows: a glyph 19 high
      // needs 20 with padding and fits shelves of 20 to 25. If none suits, a new shelf is opened
      // below, and failure changes nothing.
      if (s.height >= ph && s.height <= ph + std::max(2, ph / 4) && s.x + pw <= atlasSize) {
        x = s.x;
        y = s.y;
        s.x += pw;
        return true;
      }
    }
    if (nextShelfY + ph > atlasSize || pw > atlasSize) return false;
    shelves.push_back({nextShelfY, ph, pw});
    x = 0;
    y = nextShelfY;
    nextShelfY += ph;
    return true;
  }

  // Doubles the atlas, keeping every glyph where it was in pixels.
  void grow() {
    // Fetches the current pixels before the copy, since `work` is empty outside a write. Pixel
    // positions in `glyphs` stay valid, but uvs are fractions of the atlas side and have to be
    // computed after growth is over.
    beginWrite();
    const int bigger = atlasSize * 2;
    std::vector<uint8_t> px = blank(bigger);
    const size_t oldRow = static_cast<size_t>(atlasSize) * 4;
    for (int r = 0; r < atlasSize; ++r)
      std::copy_n(work.begin() + static_cast<std::ptrdiff_t>(oldRow * static_cast<size_t>(r)), oldRow,
                  px.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(bigger) * 4 * static_cast<size_t>(r)));
    work = std::move(px);
    atlasSize = bigger;
  }

  void clear() {
    beginWrite();
    work = blank(atlasSize);
    shelves.clear();
    nextShelfY = 0;
    // Places of all baked sizes are forgotten together, because their pixels are gone.
    glyphs.clear();
  }

  // Makes sure that the glyph is in the atlas at this size, growing the atlas first and clearing
  // it only when it may not grow further and mayClear allows it.
  Placed bake(int glyph, int size, bool mayClear) {
    const uint64_t k = key(size, glyph);
    if (glyphs.count(k)) return Placed::Ok;
    const float s = scalePerPixel * static_cast<float>(size);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, s, s, &x0, &y0, &x1, &y1);
    Glyph g;
    g.w = std::max(0, x1 - x0);
    g.h = std::max(0, y1 - y0);
    g.xoff = x0;
    g.yoff = y0;
    if (g.w == 0 || g.h == 0 || stbtt_IsGlyphEmpty(&info, glyph)) {
      // Blank glyphs such as spaces are remembered with zero size, so they take no atlas room and
      // layout emits no quad for them.
      g.w = g.h = 0;
      glyphs.emplace(k, g);
      return Placed::Ok;
    }
    Placed result = Placed::Ok;
    // Retries after each growth or clear. It ends because doubling stops at maxAtlasSize and a
    // clear happens at most once: 256 with a limit of 1024 grows twice.
    while (!findSpace(g.w, g.h, g.x, g.y)) {
      if (atlasSize * 2 <= options.maxAtlasSize) {
        grow();
      } else if (mayClear && (!shelves.empty())) {
        clear();
        result = Placed::Cleared;
        mayClear = false;
      } else {
        return Placed::NoRoom;
      }
    }
    std::vector<uint8_t> coverage(static_cast<size_t>(g.w) * static_cast<size_t>(g.h));
    stbtt_MakeGlyphBitmap(&info, coverage.data(), g.w, g.h, g.w, s, s, glyph);
    beginWrite();
    for (int r = 0; r < g.h; ++r)
      for (int c = 0; c < g.w; ++c)
        work[(static_cast<size_t>(g.y + r) * static_cast<size_t>(atlasSize) + static_cast<size_t>(g.x + c)) * 4 + 3] =
            coverage[static_cast<size_t>(r) * static_cast<size_t>(g.w) + static_cast<size_t>(c)];
    glyphs.emplace(k, g);
    return result;
  }

  // Bakes every glyph the items need; if the atlas had to be cleared part way, the glyphs baked
  // before the clear are baked again.
  void bakeAll(const std::vector<Item>& items, int size) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      bool restarted = false;
      for (const Item& it : items) {
        if (it.cp == '\n') continue;
        // The second pass may not clear, or glyphs that do not fit together could keep evicting
        // each other. Those left without room stay unbaked, and the rest are still tried.
        if (bake(it.glyph, size, attempt == 0) == Placed::Cleared) {
          restarted = true;
          break;
        }
      }
      if (!restarted) break;
    }
    // The texture is updated once for all new glyphs, before layout returns quads that refer to
    // them.
    commit();
  }

  // Works with y pointing up, from the top line downwards. Baking must be finished before quads
  // are built, as it can move glyphs and change the atlas size.
  std::vector<GlyphQuad> layout(std::string_view text, Rect box, float pixelSize, TextAnchor alignment, bool wrap) {
    std::vector<GlyphQuad> quads;
    // Written as !(pixelSize > 0) so that NaN is refused as well.
    if (text.empty() || !(pixelSize > 0) || !std::isfinite(pixelSize)) return quads;
    pixelSize = std::min(pixelSize, kMaxPixelSize);
    const std::vector<Item> items = decode(text);
    if (items.empty()) return quads;
    const float scale = scalePerPixel * pixelSize;
    const std::vector<Line> lines = breakLines(items, scale, wrap ? std::max(box.width, 0.0f) : 0.0f);
    // Size 18.4 is baked at 18 and stretched by about 1.022, so nearby sizes share bitmaps. Sizes
    // above the cap use the largest bake, enlarged.
    const int baked = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, kMaxBakedSize);
    const float ratio = pixelSize / static_cast<float>(baked);
    bakeAll(items, baked);

    // Relies on TextAnchor listing left, centre and right within each row, rows from upper to
    // lower.
    const int a = static_cast<int>(alignment);
    const int column = a % 3;  // 0 left, 1 centre, 2 right
    const int row = a / 3;     // 0 upper, 1 middle, 2 lower
    const float block = blockHeight(lines.size(), pixelSize);
    float top = box.y + box.height;
    // A block 20 high in a box from y = 100 to 150 starts at 125 + 10 = 135.
    if (row == 1) top = box.y + box.height * 0.5f + block * 0.5f;
    if (row == 2) top = box.y + block;
    // Whole-pixel baselines and pen positions keep bitmaps drawn at their baked size aligned with
    // the pixels.
    float baseline = std::round(top - static_cast<float>(ascent) * scale);
    const float step = lineHeight(pixelSize);
    const float inv = 1.0f / static_cast<float>(atlasSize);

    quads.reserve(items.size());
    for (const Line& line : lines) {
      float pen = box.x;
      if (column == 1) pen = box.x + (box.width - line.width) * 0.5f;
      if (column == 2) pen = box.x + box.width - line.width;
      pen = std::round(pen);
      int prev = -1;
      for (size_t i = line.begin; i < line.end; ++i) {
        const int g = items[i].glyph;
        pen += kern(prev, g) * scale;
        prev = g;
        auto found = glyphs.find(key(baked, g));
        // A glyph that is blank or found no room gets no quad, but the pen still advances, so
        // spacing matches the measured width.
        if (found != glyphs.end() && found->second.w > 0) {
          const Glyph& gl = found->second;
          const float w = static_cast<float>(gl.w) * ratio, h = static_cast<float>(gl.h) * ratio;
          // Only the drawn position is rounded; pen keeps its fraction, so rounding errors do not
          // add up along the line.
          const float left = std::round(pen) + static_cast<float>(gl.xoff) * ratio;
          const float glyphTop = baseline - static_cast<float>(gl.yoff) * ratio;
          GlyphQuad q;
          q.screenRect = {left, glyphTop - h, w, h};
          // Atlas rows count from the top but v from the bottom: in an atlas of 256, a glyph at y
          // = 0 and 64 high gets v = 0.75 and height 0.25.
          q.uv = {static_cast<float>(gl.x) * inv, 1.0f - static_cast<float>(gl.y + gl.h) * inv,
                  static_cast<float>(gl.w) * inv, static_cast<float>(gl.h) * inv};
          quads.push_back(q);
        }
        pen += advance(g) * scale;
      }
      // Rounding the step keeps every later baseline on a whole pixel.
      baseline -= std::round(step);
    }
    return quads;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, as destroying the unique_ptr requires.
Font::~Font() = default;

std::unique_ptr<Font> Font::load(const std::filesystem::path& path, std::string& error) {
  return load(path, Options{}, error);
}

std::unique_ptr<Font> Font::load(const std::filesystem::path& path, const Options& options, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read font " + path.string();
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // Checked before the buffer is allocated; tellg gives -1 on failure, which is refused here too.
  if (size < 0 || static_cast<uint64_t>(size) > kMaxFontFileBytes) {
    error = "font " + path.string() + " is too large (at most " + std::to_string(kMaxFontFileBytes >> 20) + " MiB)";
    return nullptr;
  }
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error = "cannot read font " + path.string();
    return nullptr;
  }
  return fromBytes(std::move(bytes), path.string(), options, error);
}

// Builds the font only once all checks pass; on failure it returns null with `error` set, and on
// success `error` is left as it was.
std::unique_ptr<Font> Font::fromBytes(std::vector<uint8_t> bytes, const std::string& name, const Options& options,
                                      std::string& error) {
  if (bytes.empty()) {
    error = "font " + name + " is empty";
    return nullptr;
  }
  if (bytes.size() > kMaxFontFileBytes) {
    error = "font " + name + " is too large";
    return nullptr;
  }
  if (options.initialAtlasSize < 16 || options.maxAtlasSize < options.initialAtlasSize) {
    error = "font " + name + ": the atlas must start at 16 pixels or more and may not shrink";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->name = name;
  impl->bytes = std::move(bytes);
  impl->options = options;
  // Taken after the move, so that info refers to the buffer the font owns.
  const unsigned char* data = impl->bytes.data();
  // The order matters: the directory is checked before stb_truetype reads it. A font collection
  // has a nonzero offset for its first font and is refused.
  if (!tableDirectoryFits(impl->bytes) || stbtt_GetFontOffsetForIndex(data, 0) != 0 ||
      !stbtt_InitFont(&impl->info, data, 0)) {
    error = name + " is not a TrueType font";
    return nullptr;
  }
  stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
  // The scale for an em of one pixel, so multiplying by a pixel size gives the scale for that
  // size.
  impl->scalePerPixel = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0f);
  // ascent > descent makes the height of a line of text positive.
  if (!(impl->scalePerPixel > 0) || !std::isfinite(impl->scalePerPixel) || impl->ascent <= impl->descent) {
    error = name + " has no usable size metrics";
    return nullptr;
  }
  impl->atlasSize = options.initialAtlasSize;
  impl->atlas = std::make_shared<Texture>(impl->atlasSize, impl->atlasSize, Impl::blank(impl->atlasSize));
  impl->atlas->setName("font atlas: " + name);
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

const std::string& Font::name() const { return impl_->name; }

std::vector<GlyphQuad> Font::layout(std::string_view text, Rect box, float pixelSize, TextAnchor alignment, bool wrap) {
  return impl_->layout(text, box, pixelSize, alignment, wrap);
}

std::vector<GlyphQuad> Font::layoutGui(std::string_view text, Rect box, float pixelSize, TextAnchor alignment,
                                       bool wrap) {
  // Mirroring y turns the top-down box into a bottom-up one; every quad is mirrored back.
  const Rect flipped{box.x, -(box.y + box.height), box.width, box.height};
  std::vector<GlyphQuad> quads = impl_->layout(text, flipped, pixelSize, alignment, wrap);
  // A box at y = 10 and 20 high becomes -30 to -10; a quad at -15 and 5 high touches its top and
  // maps back to y = 10.
  for (GlyphQuad& q : quads) q.screenRect.y = -(q.screenRect.y + q.screenRect.height);
  return quads;
}

TextAnchor Font::anchorFor(GuiStyle::Align align) {
  switch (align) {
    case GuiStyle::Align::UpperCenter:
      return TextAnchor::UpperCenter;
    case GuiStyle::Align::MiddleCenter:
      return TextAnchor::MiddleCenter;
    case GuiStyle::Align::MiddleLeft:
      return TextAnchor::MiddleLeft;
    case GuiStyle::Align::UpperLeft:
      break;
  }
  return TextAnchor::UpperLeft;
}

// Gives the widest line and the block height without baking. A wrapWidth of zero or less breaks
// only at newlines.
Vec2 Font::measure(std::string_view text, float pixelSize, float wrapWidth) {
  if (text.empty() || !(pixelSize > 0) || !std::isfinite(pixelSize)) return {};
  pixelSize = std::min(pixelSize, kMaxPixelSize);
  const auto items = impl_->decode(text);
  if (items.empty()) return {};
  const auto lines = impl_->breakLines(items, impl_->scalePerPixel * pixelSize, std::max(wrapWidth, 0.0f));
  float widest = 0;
  for (const auto& l : lines) widest = std::max(widest, l.width);
  return {widest, impl_->blockHeight(lines.size(), pixelSize)};
}

float Font::lineHeight(float pixelSize) const { return impl_->lineHeight(pixelSize); }

bool Font::hasGlyph(char32_t codepoint) const {
  // Asks the font directly, so a character drawn through a fallback counts as absent.
  return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) != 0;
}

const std::shared_ptr<Texture>& Font::atlas() const { return impl_->atlas; }

// The two fonts load independently: one that fails stays null while the other remains usable.
// `error` is written only if something failed, with both messages joined by "; ".
FontSet FontSet::load(const std::filesystem::path& assetDir, std::string& error) {
  FontSet set;
  std::string problems;
  std::string e;
  set.regular = Font::load(assetDir / "fonts" / "DejaVuSans.ttf", e);
  if (!set.regular) problems = e;
  e.clear();
  set.bold = Font::load(assetDir / "fonts" / "DejaVuSans-Bold.ttf", e);
  if (!set.bold) problems += (problems.empty() ? "" : "; ") + e;
  if (!problems.empty()) error = problems;
  return set;
}

}  // namespace engine
