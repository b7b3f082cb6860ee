#include "engine/ui/gui.h"

namespace engine {

void Gui::rotateAroundPivot(float degrees, Vec2 pivot) {
  // GUI coordinates have y down, so a positive angle turns clockwise on screen.
  Mat4 t = Mat4::translate({pivot.x, pivot.y, 0});
  Mat4 r = Mat4::trs({}, Quat::angleAxis(degrees, Vec3::forward()), Vec3::one());
  Mat4 back = Mat4::translate({-pivot.x, -pivot.y, 0});
  matrix_ = t * r * back * matrix_;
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
  areas_.push_back(area);
  areaCursor_.push_back(0);
}

void Gui::endArea() {
  if (!areas_.empty()) {
    areas_.pop_back();
    areaCursor_.pop_back();
  }
}

void Gui::layoutLabel(const std::string& text) {
  Rect area = areas_.empty() ? Rect{0, 0, 10000, 10000} : areas_.back();
  const GuiStyle style = skin_ ? skin_->label : GuiStyle{};
  const float lineHeight = static_cast<float>(style.fontSize) * 1.3f;
  float& cursor = areaCursor_.empty() ? looseCursor_ : areaCursor_.back();
  label({area.x, area.y + cursor, area.width, lineHeight}, text);
  cursor += lineHeight;
}

void Gui::beginPassInternal() {
  matrix_ = Mat4::identity();
  skin_ = nullptr;
  areas_.clear();
  areaCursor_.clear();
  looseCursor_ = 0;
  drawCalls_ = 0;
}

}  // namespace engine
