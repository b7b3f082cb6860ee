#pragma once
// Text layout on TrueType fonts: glyphs are baked on demand into one atlas texture (white RGB,
// coverage in alpha) and laid out as textured quads.
//
// Glyphs are baked at whole-pixel sizes (the requested size rounded, at most kMaxBakedSize) and
// drawn scaled by the small remainder, so text is crisp at the sizes the UI uses. When the atlas
// is full it is copied into one twice as large; at its largest it is cleared and refilled with
// what is asked for from then on. Both change the atlas's size and bump its version, which
// makes the texture coordinates of quads laid out before stale: lay out every text of a frame,
// and lay out again if `atlas().version()` moved since (the second pass bakes nothing).
//
// Sizes are em sizes in pixels, as a CSS font size; a line is about 1.16 em for DejaVu Sans.
//
// Coordinates: `layout` takes and returns screen pixels with the origin at the bottom left and
// y up, as the UI draw list; `layoutGui` takes and returns GUI pixels with the origin at the top
// left and y down. In both, a quad's uv is the part of the atlas it shows with the uv origin at
// the bottom left of the image (the last row of `Texture::pixels()`), so uv.y is the bottom edge
// of the glyph image, as UiDrawItem::uv.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/gui.h"

namespace engine {

class Texture;
// Declared in engine/ui/widgets.h; named here without pulling in the UI components.
enum class TextAnchor;

struct GlyphQuad {
  Rect screenRect;  // where the glyph image goes (see the coordinate note above)
  Rect uv;          // the glyph's part of the atlas, origin bottom left
};

class Font {
 public:
  static constexpr int kMaxBakedSize = 160;

  struct Options {
    int initialAtlasSize = 512;  // pixels a side
    int maxAtlasSize = 2048;
  };

  // nullptr and `error` (naming the file) when the file is missing or no usable TrueType font.
  static std::unique_ptr<Font> load(const std::filesystem::path& path, std::string& error);
  static std::unique_ptr<Font> load(const std::filesystem::path& path, const Options& options, std::string& error);
  static std::unique_ptr<Font> fromBytes(std::vector<uint8_t> bytes, const std::string& name, const Options& options,
                                         std::string& error);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& name() const;

  // Quads for `text` (UTF-8) placed in `box`: lines break at "\n" and, with `wrap`, between words
  // (a word wider than the box breaks between letters); `alignment` places each line
  // horizontally and the whole block vertically. Text may overflow the box's height.
  std::vector<GlyphQuad> layout(std::string_view text, Rect box, float pixelSize, TextAnchor alignment, bool wrap);
  // The same for the immediate-mode GUI: `box` and the quads' rectangles have their origin at the
  // top left with y down; a quad's rectangle is {left, top, width, height}.
  std::vector<GlyphQuad> layoutGui(std::string_view text, Rect box, float pixelSize, TextAnchor alignment, bool wrap);
  static TextAnchor anchorFor(GuiStyle::Align align);

  // Width of the widest line and height of the block, in pixels; with `wrapWidth` > 0 lines wrap
  // as `layout` wraps them in a box that wide.
  Vec2 measure(std::string_view text, float pixelSize, float wrapWidth = 0);
  // Distance between baselines of consecutive lines.
  float lineHeight(float pixelSize) const;
  // Whether the font has a glyph for the code point (others are drawn as the replacement glyph).
  bool hasGlyph(char32_t codepoint) const;

  // The atlas all quads refer to; the same object for the font's lifetime.
  const std::shared_ptr<Texture>& atlas() const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The game's two faces.
struct FontSet {
  std::unique_ptr<Font> regular;
  std::unique_ptr<Font> bold;

  // Reads fonts/DejaVuSans.ttf and fonts/DejaVuSans-Bold.ttf under the asset directory. A face
  // that fails is left null and named in `error`; the set is usable while `regular` loaded.
  static FontSet load(const std::filesystem::path& assetDir, std::string& error);
  // The bold face when asked for and loaded, else the regular one (null only if none loaded).
  Font* face(bool wantBold) const { return wantBold && bold ? bold.get() : regular.get(); }
};

// Decodes one code point from UTF-8 at `pos` (< text.size()) and moves past it; malformed bytes
// give U+FFFD and move one byte on.
char32_t decodeUtf8(std::string_view text, size_t& pos);

}  // namespace engine
