#pragma once
// The immediate-mode GUI pass: components draw textures and labels from onGui, in GUI
// coordinates (origin top left, y down, pixels) transformed by the GUI matrix.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/field_codecs.h"
#include "engine/core/math.h"

namespace engine {

class Texture;

struct GuiStyle {
  int fontSize = 16;
  Color textColor = Color::white();
  bool bold = false;
  enum class Align { UpperLeft, UpperCenter, MiddleCenter, MiddleLeft } alignment = Align::UpperLeft;
};

// A skin: the label style the GUI uses while it is set.
struct GuiSkin {
  GuiStyle label;
};

// A skin in a scene file: {"fontSize": 24, "textColor": "#FFFFFF", "bold": true,
// "alignment": "MiddleCenter"}, each member optional.
template <>
struct FieldCodec<GuiSkin> : CodecDefaults<GuiSkin> {
  static const char* kind() { return "GUI skin"; }
  static void read(GuiSkin& skin, const nlohmann::json& j, FieldContext& ctx);
  static std::string text(const GuiSkin& skin);
  static void parse(GuiSkin&, std::string_view) { throw FieldError("GUI skins cannot be set from text"); }
};

// Receives what the GUI pass draws; the renderer implements it, headless runs draw nothing.
class GuiPainter {
 public:
  virtual ~GuiPainter() = default;
  virtual void drawTexture(const Mat4& guiMatrix, const Rect& rect, const Texture* texture, Color tint) = 0;
  virtual void drawLabel(const Mat4& guiMatrix, const Rect& rect, const std::string& text, const GuiStyle& style) = 0;
};

class Gui {
 public:
  Mat4 matrix() const { return matrix_; }
  void setMatrix(const Mat4& m) { matrix_ = m; }
  // Rotates the GUI by `degrees` (clockwise on screen) about `pivot` from now on. The pivot is in
  // the same coordinates as the rectangles drawn, before the matrix, so what turns about it stays
  // in place on a scaled GUI too.
  void rotateAroundPivot(float degrees, Vec2 pivot);
  const GuiSkin* skin() const { return skin_; }
  void setSkin(const GuiSkin* skin) { skin_ = skin; }

  void drawTexture(const Rect& rect, const Texture* texture, Color tint = Color::white());
  void label(const Rect& rect, const std::string& text);
  // Layout areas: labels inside are placed relative to the area's top left.
  void beginArea(const Rect& area);
  void endArea();
  // A label at the current layout position of the innermost area.
  void layoutLabel(const std::string& text);

  void setPainter(GuiPainter* p) { painter_ = p; }
  // Engine internals: a new GUI pass starts from the identity matrix and no skin, and so does each
  // component's part of it, so that one component's matrix or skin never moves another's drawing.
  void beginPassInternal();
  void beginComponentInternal();
  // Counts of what was drawn this pass (tests look at them).
  int drawCallsThisPass() const { return drawCalls_; }

 private:
  Mat4 matrix_;
  const GuiSkin* skin_ = nullptr;
  std::vector<Rect> areas_;
  std::vector<float> areaCursor_;
  float looseCursor_ = 0;
  GuiPainter* painter_ = nullptr;
  int drawCalls_ = 0;
};

}  // namespace engine
