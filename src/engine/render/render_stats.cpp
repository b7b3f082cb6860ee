/*
 * Exposes the renderer's counts and the physics time as computed properties, and draws the same
 * figures as a text panel. Properties and panel both read through statsOf, while the physics time
 * comes from the engine's clock. onFrame flips the overlay flag that onGui tests before drawing.
 */
#include "engine/render/render_stats.h"

#include <cstdio>
#include <string>

#include "engine/render/renderer.h"
#include "engine/ui/gui.h"

namespace engine {

namespace {

// Looks the renderer up at each read, so nothing here holds a pointer to it that could go stale.
Renderer::Stats statsOf(const RenderStats& c) {
  const Renderer* r = c.engine().system<Renderer>();
  return r ? r->stats() : Renderer::Stats{};
}

// Takes seconds: 0.01234 becomes "12.34".
std::string milliseconds(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", seconds * 1000);
  return buf;
}

}  // namespace

void RenderStats::describe(TypeBuilder<RenderStats>& t) {
  t.field("overlay", &RenderStats::overlay)
      .property("drawCalls", [](const RenderStats& c) { return statsOf(c).drawCalls(); })
      .property("worldDrawCalls", [](const RenderStats& c) { return statsOf(c).worldDrawCalls; })
      .property("uiDrawCalls", [](const RenderStats& c) { return statsOf(c).uiDrawCalls; })
      .property("triangles", [](const RenderStats& c) { return statsOf(c).triangles; })
      .property("objectsDrawn", [](const RenderStats& c) { return statsOf(c).objectsDrawn; })
      .property("objectsCulled", [](const RenderStats& c) { return statsOf(c).objectsCulled; })
      .property("mergedObjects", [](const RenderStats& c) { return statsOf(c).mergedObjects; })
      .property("shadows", [](const RenderStats& c) { return statsOf(c).shadows; })
      .property("physicsMs",
                [](const RenderStats& c) { return static_cast<float>(c.engine().time().physicsSeconds() * 1000); });
}

void RenderStats::onFrame() {
  if (engine().input().keyDown("f3")) overlay = !overlay;
}

void RenderStats::onGui(Gui& gui) {
  if (!overlay) return;
  // One copy serves all the lines, so the figures in a panel belong together.
  const Renderer::Stats s = statsOf(*this);
  const std::string lines[] = {
      "draw calls " + std::to_string(s.drawCalls()) + " (world " + std::to_string(s.worldDrawCalls) + ", UI " +
          std::to_string(s.uiDrawCalls) + ")",
      "triangles " + std::to_string(s.triangles),
      "objects drawn " + std::to_string(s.objectsDrawn) + " (merged " + std::to_string(s.mergedObjects) + "), culled " +
          std::to_string(s.objectsCulled),
      "shadows " + std::to_string(s.shadows),
      "physics " + milliseconds(engine().time().physicsSeconds()) + " ms",
  };
  // Five lines make the panel 5 * 20 + 10 = 110 high; the last label ends at 113, inside the
  // panel's lower edge at 118.
  constexpr float kLine = 20, kWidth = 380, kMargin = 8;
  // This skin lives on the stack, so the previous one must be put back before returning, or the
  // gui would keep a dangling pointer.
  GuiSkin skin;
  skin.label.fontSize = 15;
  const GuiSkin* before = gui.skin();
  gui.setSkin(&skin);
  gui.drawTexture({kMargin, kMargin, kWidth, kLine * static_cast<float>(std::size(lines)) + 10}, nullptr,
                  Color{0, 0, 0, 0.6f});
  for (size_t i = 0; i < std::size(lines); ++i)
    gui.label({kMargin + 8, kMargin + 5 + kLine * static_cast<float>(i), kWidth - 16, kLine}, lines[i]);
  gui.setSkin(before);
}

}  // namespace engine
