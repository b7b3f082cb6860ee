/*
 * Passes immediate-mode drawing calls on to a painter together with the matrix and label style in
 * force, and reads and prints skins for scene files. Matrix, skin and layout areas are state that
 * each later call builds on, and the begin methods reset it so that nothing carries over between
 * components. Without a painter the calls are still counted but draw nothing.
 */
#include "engine/ui/gui.h"

namespace engine {

void Gui::rotateAroundPivot(float degrees, Vec2 pivot) {
  // GUI coordinates have y down, so a positive angle turns clockwise on screen.
  Mat4 t = Mat4::translate({pivot.x, pivot.y, 0});
  Mat4 r = Mat4::trs({}, Quat::angleAxis(degrees, Vec3::forward()), Vec3::one());
  Mat4 back = Mat4::translate({-pivot.x, -pivot.y, 0});
  // Read from the right: the pivot moves to the origin, the turn is applied, the pivot moves back,
  // and the earlier matrix comes last. With pivot (100, 50) and 90 degrees, the point (110, 50)
  // goes to (10, 0), (0, 10) and then (100, 60), below the pivot.
  matrix_ = matrix_ * t * r * back;
}

void Gui::drawTexture(const Rect& rect, const Texture* texture, Color tint) {
  ++drawCalls_;
  if (painter_) painter_->drawTexture(matrix_, rect, texture, tint);
}

void Gui::label(const Rect& rect, const std::string& text) {
  ++drawCalls_;
  if (painter_) painter_->drawLabel(matrix_, rect, text, skin_ ? skin_->label : GuiStyle{});
}

void Gui::beginArea(const Rect& area) {
  // The two stacks grow and shrink together, so the last cursor belongs to the last area. A nested
  // area is used as given, without adding the outer area's position.
  areas_.push_back(area);
  areaCursor_.push_back(0);
}

void Gui::endArea() {
  // A surplus call is ignored, since popping an empty vector is undefined.
  if (!areas_.empty()) {
    areas_.pop_back();
    areaCursor_.pop_back();
  }
}

void Gui::layoutLabel(const std::string& text) {
  Rect area = areas_.empty() ? Rect{0, 0, 10000, 10000} : areas_.back();
  const GuiStyle style = skin_ ? skin_->label : GuiStyle{};
  const float lineHeight = static_cast<float>(style.fontSize) * 1.3f;
  // A reference, so that the step below advances the stored cursor. At font size 20 a line is 26
  // high, and successive labels start at 0, 26 and 52.
  float& cursor = areaCursor_.empty() ? looseCursor_ : areaCursor_.back();
  label({area.x, area.y + cursor, area.width, lineHeight}, text);
  cursor += lineHeight;
}

void Gui::beginPassInternal() {
  beginComponentInternal();
  // Reset here and not per component, so the count covers the whole pass.
  drawCalls_ = 0;
}

void Gui::beginComponentInternal() {
  matrix_ = Mat4::identity();
  skin_ = nullptr;
  // This also drops areas that a component opened and did not close.
  areas_.clear();
  areaCursor_.clear();
  looseCursor_ = 0;
}

namespace {

// Reading and printing both use this table, so a new alignment needs an entry here to be accepted
// and to be named in the text.
constexpr std::pair<GuiStyle::Align, const char*> kAlignNames[] = {
    {GuiStyle::Align::UpperLeft, "UpperLeft"},
    {GuiStyle::Align::UpperCenter, "UpperCenter"},
    {GuiStyle::Align::MiddleCenter, "MiddleCenter"},
    {GuiStyle::Align::MiddleLeft, "MiddleLeft"},
};

}  // namespace

void FieldCodec<GuiSkin>::read(GuiSkin& skin, const nlohmann::json& j, FieldContext& ctx) {
  if (!j.is_object()) throw FieldError("expected a GUI skin: {\"fontSize\", \"textColor\", \"bold\", \"alignment\"}");
  // Filled separately and assigned at the end, so an error leaves `skin` as it was and members not
  // given take their defaults instead of old values.
  GuiSkin out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    try {
      if (key == "fontSize") {
        FieldCodec<int>::read(out.label.fontSize, *it, ctx);
        if (out.label.fontSize < 1 || out.label.fontSize > 512) throw FieldError("a font size from 1 to 512");
      } else if (key == "textColor") {
        FieldCodec<Color>::read(out.label.textColor, *it, ctx);
      } else if (key == "bold") {
        FieldCodec<bool>::read(out.label.bold, *it, ctx);
      } else if (key == "alignment") {
        const std::string name = it->is_string() ? it->get<std::string>() : "";
        bool found = false;
        for (const auto& [align, text] : kAlignNames)
          if (name == text) out.label.alignment = align, found = true;
        if (!found) throw FieldError("expected UpperLeft, UpperCenter, MiddleCenter or MiddleLeft");
      } else {
        throw FieldError("unknown member (fontSize, textColor, bold, alignment)");
      }
    } catch (const FieldError& e) {
      // The member's name is put in front, as in "fontSize: a font size from 1 to 512".
      throw FieldError(key + ": " + e.what());
    }
  }
  skin = out;
}

std::string FieldCodec<GuiSkin>::text(const GuiSkin& skin) {
  const GuiStyle& l = skin.label;
  std::string align;
  for (const auto& [a, name] : kAlignNames)
    if (a == l.alignment) align = name;
  return "label " + std::to_string(l.fontSize) + (l.bold ? " bold" : "") + ", " + FieldCodec<Color>::text(l.textColor) +
         ", " + align;
}

}  // namespace engine
