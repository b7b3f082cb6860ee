#pragma once
// Turns the on-screen UI's draw list and the GUI pass's calls into quads for the UI batch,
// laying text out with the game's fonts. The GUI calls arrive during the GUI pass and are
// kept until the renderer draws them at the end of the frame; a GUI texture call without a
// texture fills its rectangle with the tint.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_system.h"

namespace engine {

class Engine;
class UiBatch;

class UiPainter : public GuiPainter {
 public:
  explicit UiPainter(Engine& engine) : engine_(engine) {}

  // Every item of the on-screen UI, back to front.
  void addDrawList(const std::vector<UiDrawItem>& items, UiBatch& batch);
  // The GUI calls recorded since the last `clearGui`, on a screen `screenHeight` pixels high.
  void addGui(UiBatch& batch, float screenHeight);
  void clearGui() { guiCount_ = 0; }
  bool hasGui() const { return guiCount_ > 0; }

  void drawTexture(const Mat4& guiMatrix, const Rect& rect, const Texture* texture, Color tint) override;
  void drawLabel(const Mat4& guiMatrix, const Rect& rect, const std::string& text, const GuiStyle& style) override;

 private:
  struct GuiCall {
    bool label = false;
    Mat4 matrix;
    Rect rect;
    const Texture* texture = nullptr;
    Color color;
    std::string text;
    GuiStyle style;
  };
  Font* font(bool bold);
  // Versions of the font atlases, to tell when a layout moved the glyphs of earlier ones.
  uint64_t atlasVersions() const;
  void emitDrawList(const std::vector<UiDrawItem>& items, UiBatch& batch);
  void emitGui(UiBatch& batch, float screenHeight);
  GuiCall& nextCall();

  Engine& engine_;
  FontSet fonts_;
  bool fontsTried_ = false;
  // Calls are reused from frame to frame so that their texts keep their storage.
  std::vector<GuiCall> gui_;
  size_t guiCount_ = 0;
};

}  // namespace engine
