/*
 * Recorded GUI calls and ready-made draw items both end up as quads in a batch, with text laid out
 * by fonts that load on first use. GUI calls keep a raw texture pointer until they are replayed,
 * so the texture has to live that long. Laying out text can move glyphs that were already placed,
 * so each emitting pass is run a second time on an emptied batch when the atlas versions changed.
 * That clearing drops every quad in the batch, so quads from another source must be drawn before
 * the batch is handed over.
 */
#include "engine/render/ui_painter.h"

#include "engine/core/engine.h"
#include "engine/render/texture.h"
#include "engine/render/ui_batch.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {

const Rect kFullUv{0, 0, 1, 1};

}  // namespace

Font* UiPainter::font(bool bold) {
  // The flag is set before the load, so a failure is logged once and not retried for each text.
  // Callers skip text whose face is null.
  if (!fontsTried_) {
    fontsTried_ = true;
    std::string error;
    fonts_ = FontSet::load(engine_.assetDir(), error);
    if (!error.empty()) engine_.log().error("Fonts: " + error);
  }
  return fonts_.face(bold);
}

// A face that is not loaded adds nothing, so the first text of a run can change the sum just by
// loading the fonts, at the cost of one more pass.
uint64_t UiPainter::atlasVersions() const {
  uint64_t v = 0;
  if (fonts_.regular) v += fonts_.regular->atlas()->version();
  if (fonts_.bold) v += fonts_.bold->atlas()->version();
  return v;
}

void UiPainter::addDrawList(const std::vector<UiDrawItem>& items, UiBatch& batch) {
  const uint64_t before = atlasVersions();
  emitDrawList(items, batch);
  // A layout that grew or refilled an atlas moved the glyphs laid out before it; the second
  // pass finds every glyph baked.
  if (atlasVersions() != before) {
    batch.clear();
    emitDrawList(items, batch);
  }
}

void UiPainter::emitDrawList(const std::vector<UiDrawItem>& items, UiBatch& batch) {
  for (const UiDrawItem& it : items) {
    if (it.kind == UiDrawItem::Kind::Quad) {
      batch.rect(it.rect, it.uv, it.color, it.texture, it.cornerRadius);
      continue;
    }
    // Testing this before the font lookup keeps empty or fully transparent text from loading fonts
    // or baking glyphs.
    if (it.text.empty() || it.fontSize <= 0 || it.color.a <= 0) continue;
    Font* f = font(it.bold);
    if (!f) continue;
    const Texture* atlas = f->atlas().get();
    for (const GlyphQuad& g : f->layout(it.text, it.rect, it.fontSize, it.alignment, it.wrap))
      batch.rect(g.screenRect, g.uv, it.color, atlas);
  }
}

// A reused slot still holds the values of an earlier call, so the caller must set each field that
// `emitGui` reads for its kind of call.
UiPainter::GuiCall& UiPainter::nextCall() {
  if (guiCount_ == gui_.size()) gui_.emplace_back();
  return gui_[guiCount_++];
}

void UiPainter::drawTexture(const Mat4& guiMatrix, const Rect& rect, const Texture* texture, Color tint) {
  GuiCall& c = nextCall();
  c.label = false;
  c.matrix = guiMatrix;
  c.rect = rect;
  c.texture = texture;
  c.color = tint;
}

void UiPainter::drawLabel(const Mat4& guiMatrix, const Rect& rect, const std::string& text, const GuiStyle& style) {
  GuiCall& c = nextCall();
  c.label = true;
  c.matrix = guiMatrix;
  c.rect = rect;
  c.texture = nullptr;
  c.color = style.textColor;
  c.text = text;
  c.style = style;
}

void UiPainter::addGui(UiBatch& batch, float screenHeight) {
  const uint64_t before = atlasVersions();
  emitGui(batch, screenHeight);
  if (atlasVersions() != before) {
    batch.clear();
    emitGui(batch, screenHeight);
  }
}

void UiPainter::emitGui(UiBatch& batch, float screenHeight) {
  // GUI rectangles are {left, top, width, height} with y down; the batch wants screen pixels
  // with y up, after the GUI matrix.
  auto place = [&](const Mat4& m, const Rect& r, Vec2(&out)[4]) {
    // The corners go bottom left, bottom right, top right, top left, as the batch expects. With an
    // identity matrix and a screen 720 high, the rectangle {10, 20, 100, 50} has its bottom left
    // at (10, 70), which becomes (10, 650).
    const Vec3 gui[4] = {
        {r.x, r.y + r.height, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x + r.width, r.y, 0}, {r.x, r.y, 0}};
    for (int i = 0; i < 4; ++i) {
      const Vec3 p = m.transformPoint(gui[i]);
      out[i] = {p.x, screenHeight - p.y};
    }
  };
  Vec2 corners[4];
  for (size_t i = 0; i < guiCount_; ++i) {
    const GuiCall& c = gui_[i];
    if (!c.label) {
      if (c.rect.width <= 0 || c.rect.height <= 0) continue;
      place(c.matrix, c.rect, corners);
      batch.quad(corners, kFullUv, c.color, c.texture);
      continue;
    }
    if (c.text.empty() || c.style.fontSize <= 0) continue;
    Font* f = font(c.style.bold);
    if (!f) continue;
    const Texture* atlas = f->atlas().get();
    // Layout happens in GUI coordinates at the style's own size; the matrix then moves, turns or
    // scales the finished glyph quads.
    const auto glyphs =
        f->layoutGui(c.text, c.rect, static_cast<float>(c.style.fontSize), Font::anchorFor(c.style.alignment), true);
    for (const GlyphQuad& g : glyphs) {
      place(c.matrix, g.screenRect, corners);
      batch.quad(corners, g.uv, c.color, atlas);
    }
  }
}

}  // namespace engine
