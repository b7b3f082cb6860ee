// Text layout on the shipped fonts: wrapping, line breaks, the nine alignments, the GUI's
// top-down variant, code points the font lacks, the atlas growing and staying bounded, and
// fonts that cannot be loaded.

#include "engine/render/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/render/texture.h"
#include "engine/ui/widgets.h"
#include "support/engine_fixture.h"

namespace {

using engine::Font;
using engine::FontSet;
using engine::GlyphQuad;
using engine::Rect;
using engine::TextAnchor;

const std::filesystem::path kAssets = TT_DEFAULT_ASSET_DIR;

struct Bounds {
  float left = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::max();
  float right = std::numeric_limits<float>::lowest(), top = std::numeric_limits<float>::lowest();
  float centreX() const { return (left + right) / 2; }
  float centreY() const { return (bottom + top) / 2; }
};

Bounds boundsOf(const std::vector<GlyphQuad>& quads) {
  Bounds b;
  for (const auto& q : quads) {
    b.left = std::min(b.left, q.screenRect.x);
    b.right = std::max(b.right, q.screenRect.x + q.screenRect.width);
    b.bottom = std::min(b.bottom, q.screenRect.y);
    b.top = std::max(b.top, q.screenRect.y + q.screenRect.height);
  }
  return b;
}

// Atlas alpha at a uv point (origin bottom left).
int alphaAt(const engine::Texture& t, float u, float v) {
  const int x = std::clamp(static_cast<int>(u * static_cast<float>(t.width())), 0, t.width() - 1);
  const int yFromBottom = std::clamp(static_cast<int>(v * static_cast<float>(t.height())), 0, t.height() - 1);
  const int row = t.height() - 1 - yFromBottom;
  return t.pixels()[(static_cast<size_t>(row) * static_cast<size_t>(t.width()) + static_cast<size_t>(x)) * 4 + 3];
}

class FontTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    font_ = Font::load(kAssets / "fonts" / "DejaVuSans.ttf", error);
    ASSERT_TRUE(font_) << error;
  }
  std::unique_ptr<Font> font_;
};

TEST_F(FontTest, WrappedParagraphStaysWithinTheBoxForEveryAlignment) {
  const std::string text =
      "The rider leans into the bend, the rear wheel slides and the crowd at the barrier holds its breath "
      "until the bike straightens again. Supercalifragilisticexpialidocious";
  const Rect box{40, 100, 180, 400};
  for (TextAnchor a : {TextAnchor::UpperLeft, TextAnchor::MiddleCenter, TextAnchor::LowerRight}) {
    auto quads = font_->layout(text, box, 16, a, true);
    ASSERT_FALSE(quads.empty());
    const Bounds b = boundsOf(quads);
    EXPECT_GE(b.left, box.x - 1) << static_cast<int>(a);
    EXPECT_LE(b.right, box.x + box.width + 1) << static_cast<int>(a);
    EXPECT_GT(b.top - b.bottom, 5 * font_->lineHeight(16)) << "the paragraph should take several lines";
  }
  // Without wrapping it is one long line.
  const Bounds oneLine = boundsOf(font_->layout(text, box, 16, TextAnchor::UpperLeft, false));
  EXPECT_GT(oneLine.right, box.x + box.width * 4);
  EXPECT_LT(oneLine.top - oneLine.bottom, font_->lineHeight(16) * 1.5f);
}

TEST_F(FontTest, MeasureAgreesWithLayout) {
  const std::string text = "Lap 3 of 5\nBest 1:02.45";
  const engine::Vec2 size = font_->measure(text, 20);
  const Bounds b = boundsOf(font_->layout(text, {0, 0, 1000, 1000}, 20, TextAnchor::UpperLeft, false));
  EXPECT_NEAR(size.x, b.right - b.left, 3);
  EXPECT_NEAR(size.y - font_->measure("Lap 3 of 5", 20).y, font_->lineHeight(20), 0.01f) << "each line adds a step";
  // Wrapping at a width narrower than the text makes it taller and no wider than that width.
  const engine::Vec2 wrapped = font_->measure("alpha beta gamma delta", 20, 90);
  EXPECT_LE(wrapped.x, 90);
  EXPECT_GT(wrapped.y, font_->measure("alpha beta gamma delta", 20).y);
}

TEST_F(FontTest, ExplicitLineBreaksStackLinesOneLineHeightApart) {
  auto quads = font_->layout("H\nH\n\nH", {0, 0, 200, 400}, 24, TextAnchor::UpperLeft, true);
  ASSERT_EQ(quads.size(), 3u);
  const float step = font_->lineHeight(24);
  EXPECT_NEAR(quads[0].screenRect.y - quads[1].screenRect.y, step, 1.0f);
  EXPECT_NEAR(quads[1].screenRect.y - quads[2].screenRect.y, 2 * step, 1.0f);  // the empty line keeps its place
  EXPECT_FLOAT_EQ(quads[0].screenRect.x, quads[1].screenRect.x);
}

TEST_F(FontTest, NineAlignmentsPlaceTheBlockInTheBox) {
  const Rect box{100, 50, 400, 300};
  const float size = 32;
  struct Case {
    TextAnchor anchor;
    int column;  // 0 left, 1 centre, 2 right
    int row;     // 0 upper, 1 middle, 2 lower
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, 0, 0},  {TextAnchor::UpperCenter, 1, 0},  {TextAnchor::UpperRight, 2, 0},
      {TextAnchor::MiddleLeft, 0, 1}, {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
      {TextAnchor::LowerLeft, 0, 2},  {TextAnchor::LowerCenter, 1, 2},  {TextAnchor::LowerRight, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    const Bounds b = boundsOf(font_->layout("HEH\nHH", box, size, c.anchor, true));
    // Capital letters' ink starts at the pen, rises 0.73 em above the baseline and sits on it,
    // a descent (0.24 em) above the line's bottom and an ascent less cap height below its top.
    const float inkX[] = {b.left, b.centreX(), b.right};
    const float wantX[] = {box.x, box.x + box.width / 2, box.x + box.width};
    EXPECT_NEAR(inkX[c.column], wantX[c.column], c.column == 1 ? 2 : size * 0.15f);
    const float inkY[] = {b.top, b.centreY(), b.bottom};
    const float wantY[] = {box.y + box.height - size * 0.2f, box.y + box.height / 2, box.y + size * 0.24f};
    EXPECT_NEAR(inkY[c.row], wantY[c.row], size * 0.1f);
  }
}

TEST_F(FontTest, GuiLayoutRunsTopDown) {
  const Rect guiBox{10, 20, 300, 200};  // top left at (10, 20), y down
  auto quads = font_->layoutGui("A\nB", guiBox, 20, Font::anchorFor(engine::GuiStyle::Align::UpperLeft), true);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_LT(quads[0].screenRect.y, quads[1].screenRect.y) << "the second line is further down";
  const float firstTop = quads[0].screenRect.y;
  EXPECT_GT(firstTop, guiBox.y);
  EXPECT_LT(firstTop, guiBox.y + 20 * 0.4f);
  // Middle centre in the GUI puts the block's centre at the box's centre just as on screen.
  const Bounds b =
      boundsOf(font_->layoutGui("HH", guiBox, 20, Font::anchorFor(engine::GuiStyle::Align::MiddleCenter), true));
  EXPECT_NEAR(b.centreY(), guiBox.y + guiBox.height / 2, 2);
  EXPECT_NEAR(b.centreX(), guiBox.x + guiBox.width / 2, 2);
}

TEST_F(FontTest, TextWithoutInkGivesNoQuads) {
  for (const char* text : {"", " ", "\n\n", " \t \r\n "}) {
    EXPECT_TRUE(font_->layout(text, {0, 0, 100, 100}, 14, TextAnchor::MiddleCenter, true).empty()) << text;
  }
  EXPECT_TRUE(font_->layout("abc", {0, 0, 100, 100}, 0, TextAnchor::MiddleCenter, true).empty());
  EXPECT_TRUE(
      font_->layout("abc", {0, 0, 100, 100}, std::numeric_limits<float>::quiet_NaN(), TextAnchor::MiddleCenter, true)
          .empty());
  EXPECT_EQ(font_->measure("", 14), engine::Vec2{});
}

TEST_F(FontTest, GameSymbolsAndLatinOneHaveGlyphs) {
  for (char32_t cp : {U'ω', U'⋅', U'−', U'°', U'…', U'é', U'ü', U'ß', U'Ø', U'¿'})
    EXPECT_TRUE(font_->hasGlyph(cp)) << static_cast<uint32_t>(cp);
  EXPECT_EQ(font_->layout("ω⋅−°…", {0, 0, 300, 100}, 18, TextAnchor::MiddleLeft, false).size(), 5u);
}

TEST_F(FontTest, MissingCodePointsAndBrokenUtf8StillLayOut) {
  EXPECT_FALSE(font_->hasGlyph(0xE000));
  // A private-use character, a truncated sequence, stray continuation bytes, an overlong form
  // and a surrogate: each stands as one replacement glyph.
  const std::string text =
      "a\xEE\x80\x80"
      "b\xE2\x82"
      "c\x80\xBF"
      "d\xC0\xAF"
      "e\xED\xA0\x80";
  auto quads = font_->layout(text, {0, 0, 2000, 100}, 18, TextAnchor::MiddleLeft, false);
  EXPECT_GE(quads.size(), 6u);
  for (const auto& q : quads) EXPECT_GT(q.screenRect.width, 0);
  // The replacement glyph is drawn at least once in place of the private-use character.
  EXPECT_EQ(font_->layout("\xEE\x80\x80", {0, 0, 200, 100}, 18, TextAnchor::MiddleLeft, false).size(), 1u);
}

TEST_F(FontTest, KerningPullsPairsTogether) {
  const float apart = font_->measure("A", 40).x + font_->measure("V", 40).x;
  EXPECT_LT(font_->measure("AV", 40).x, apart - 1);
}

TEST_F(FontTest, QuadsShowTheirGlyphUprightInTheAtlas) {
  // "L": its foot runs the whole width along the bottom, its stem only at the left.
  auto quads = font_->layout("L", {0, 0, 200, 200}, 48, TextAnchor::MiddleCenter, false);
  ASSERT_EQ(quads.size(), 1u);
  const engine::Texture& atlas = *font_->atlas();
  const Rect uv = quads[0].uv;
  // Centres of pixels counted from the glyph image's bottom left corner.
  const auto pixel = [&](float fromLeft, float fromBottom) {
    return alphaAt(atlas, uv.x + (fromLeft + 0.5f) / static_cast<float>(atlas.width()),
                   uv.y + (fromBottom + 0.5f) / static_cast<float>(atlas.height()));
  };
  const float w = uv.width * static_cast<float>(atlas.width()), h = uv.height * static_cast<float>(atlas.height());
  EXPECT_GT(pixel(w - 3, 1), 128) << "the foot of the L is at the bottom right";
  EXPECT_EQ(pixel(w - 3, h - 2), 0) << "the top right of an L is empty";
  EXPECT_GT(pixel(2, h - 2), 128) << "the stem reaches the top left";
  // The quad is as big on screen as in the atlas at whole-pixel sizes.
  EXPECT_FLOAT_EQ(quads[0].screenRect.width, uv.width * static_cast<float>(atlas.width()));
}

TEST(FontAtlasTest, GrowsForManySizesAndStaysBounded) {
  std::string error;
  auto font = Font::load(kAssets / "fonts" / "DejaVuSans.ttf", Font::Options{128, 1024}, error);
  ASSERT_TRUE(font) << error;
  const auto& atlas = font->atlas();
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const uint64_t firstVersion = atlas->version();
  font->layout(alphabet, {0, 0, 4000, 100}, 12, TextAnchor::MiddleLeft, false);
  const uint64_t afterOne = atlas->version();
  EXPECT_GT(afterOne, firstVersion) << "baking glyphs updates the texture";
  font->layout(alphabet, {0, 0, 4000, 100}, 12, TextAnchor::MiddleLeft, false);
  EXPECT_EQ(atlas->version(), afterOne) << "glyphs already baked are not baked again";

  int widest = atlas->width();
  for (int size = 12; size <= 64; size += 4) {
    auto quads = font->layout(alphabet, {0, 0, 4000, 100}, static_cast<float>(size), TextAnchor::MiddleLeft, false);
    EXPECT_EQ(quads.size(), alphabet.size()) << size;
    for (const auto& q : quads) {
      EXPECT_GE(q.uv.x, 0);
      EXPECT_GE(q.uv.y, 0);
      EXPECT_LE(q.uv.x + q.uv.width, 1);
      EXPECT_LE(q.uv.y + q.uv.height, 1);
    }
    widest = std::max(widest, atlas->width());
  }
  EXPECT_GT(widest, 128) << "the atlas grew";
  EXPECT_GT(atlas->version(), afterOne);

  // Far more than fits: the atlas never exceeds its bound and every layout still gets all glyphs.
  for (int size = 60; size <= 160; size += 10) {
    auto quads = font->layout(alphabet, {0, 0, 9000, 200}, static_cast<float>(size), TextAnchor::MiddleLeft, false);
    EXPECT_EQ(quads.size(), alphabet.size()) << size;
    EXPECT_LE(atlas->width(), 1024);
    EXPECT_EQ(atlas->pixels().size(), static_cast<size_t>(atlas->width()) * static_cast<size_t>(atlas->height()) * 4);
  }
  // The small glyphs were cleared out on the way and come back when asked for.
  const uint64_t beforeSmall = atlas->version();
  EXPECT_EQ(font->layout(alphabet, {0, 0, 4000, 100}, 12, TextAnchor::MiddleLeft, false).size(), alphabet.size());
  EXPECT_GT(atlas->version(), beforeSmall);
}

TEST(FontLoadTest, BadFilesAreRefusedWithTheirName) {
  testing_support::TempDir temp;
  const std::filesystem::path& dir = temp.path();
  std::string error;
  EXPECT_FALSE(Font::load(dir / "missing.ttf", error));
  EXPECT_NE(error.find("missing.ttf"), std::string::npos) << error;

  { std::ofstream(dir / "garbage.ttf") << "this is not a font at all, just some text long enough"; }
  error.clear();
  EXPECT_FALSE(Font::load(dir / "garbage.ttf", error));
  EXPECT_NE(error.find("garbage.ttf"), std::string::npos) << error;

  // The real font cut short: its tables point past the end.
  {
    std::ifstream in(kAssets / "fonts" / "DejaVuSans.ttf", std::ios::binary);
    std::vector<char> head(4096);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(dir / "short.ttf", std::ios::binary).write(head.data(), static_cast<std::streamsize>(head.size()));
  }
  error.clear();
  EXPECT_FALSE(Font::load(dir / "short.ttf", error));
  EXPECT_NE(error.find("short.ttf"), std::string::npos) << error;

  error.clear();
  FontSet none = FontSet::load(dir, error);
  EXPECT_FALSE(none.regular);
  EXPECT_EQ(none.face(true), nullptr);
  EXPECT_NE(error.find("DejaVuSans.ttf"), std::string::npos) << error;
  EXPECT_NE(error.find("DejaVuSans-Bold.ttf"), std::string::npos) << error;
}

TEST(FontSetTest, LoadsBothFacesFromTheAssets) {
  std::string error;
  FontSet set = FontSet::load(kAssets, error);
  ASSERT_TRUE(set.regular) << error;
  ASSERT_TRUE(set.bold) << error;
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(set.face(true), set.bold.get());
  EXPECT_EQ(set.face(false), set.regular.get());
  // Bold strokes are wider.
  EXPECT_GT(set.bold->measure("Torque", 30).x, set.regular->measure("Torque", 30).x);
}

}  // namespace
