/*
 * Holds the behaviour of the UI components: placing rectangles, clicking buttons, and keeping
 * drop-down and slider values within bounds. A value change runs one way: the new value is bounded
 * and stored, the caption or fill is refreshed, and then the bound handlers are called. Pointer
 * input on a slider takes the same path after UiSystem supplies the object's screen rectangle,
 * while on-screen buttons pass presses straight to the engine's input.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/mathf.h"
#include "engine/render/texture_library.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/ui_system.h"

namespace engine {

float Canvas::scaleFor(float w, float h) {
  // Match width and height half and half: the geometric mean of the two ratios.
  if (w <= 0 || h <= 0) return 1;
  // At 1600 x 480 the ratios are 2 and 1, so the scale is about 1.41.
  return std::sqrt((w / kReferenceWidth) * (h / kReferenceHeight));
}

// In an 800 x 480 parent at the origin, centred anchors and pivot with position (10, 0) and size
// delta 100 x 100 give a corner at (360, 190). With anchors 0 to 1 the delta is added to the
// parent's size instead, so -20 leaves a width of 780.
Rect UiRect::rectIn(const Rect& parent) const {
  const Vec2 aMin{parent.x + parent.width * anchorMin.x, parent.y + parent.height * anchorMin.y};
  const Vec2 aMax{parent.x + parent.width * anchorMax.x, parent.y + parent.height * anchorMax.y};
  const Vec2 size{aMax.x - aMin.x + sizeDelta.x, aMax.y - aMin.y + sizeDelta.y};
  const Vec2 pivotPos{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x,
                      aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y};
  return {pivotPos.x - size.x * pivot.x, pivotPos.y - size.y * pivot.y, size.x, size.y};
}

// Clamped on reading too, because describe() binds the raw field and a value set that way bypasses
// the setter.
float Image::fillAmount() const { return clamp01(fillAmount_); }
void Image::setFillAmount(float f) { fillAmount_ = clamp01(f); }

void Button::click() {
  if (!interactable || !isActiveAndEnabled()) return;
  invokeAll(onClick);
}

Color Button::tint() const {
  if (!interactable) return disabledColor;
  if (pressed) return pressedColor;
  if (hovered) return highlightedColor;
  return normalColor;
}

void Dropdown::setValue(int v) {
  v = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
  // Stops repeat events, including when a handler sets the same value again.
  if (v == value_) return;
  value_ = v;
  refreshCaption();
  invokeAll(onValueChanged, value_);
}

void Dropdown::setValueWithoutEvent(int v) {
  value_ = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
  refreshCaption();
}

void Dropdown::addOptions(const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  refreshCaption();
}

void Dropdown::setExpanded(bool open) {
  expanded = open;
  if (open) {
    firstVisible = 0;
    // Puts the current value near the middle: with 20 options, 8 rows and value 10, the list
    // starts at row 6; value 19 asks for 15 and is held at 12.
    scrollRows(value_ - std::max(visibleRows, 1) / 2);
  }
}

void Dropdown::scrollRows(int rows) {
  const int n = static_cast<int>(options.size());
  const int shown = std::max(visibleRows, 1);
  firstVisible = std::clamp(firstVisible + rows, 0, std::max(0, n - shown));
}

Text* Dropdown::captionText() const {
  const auto& kids = object().children();
  return kids.empty() ? nullptr : kids.front()->getComponent<Text>();
}

void Dropdown::refreshCaption() {
  if (Text* caption = captionText()) {
    // With no options, or a value outside them, the caption keeps its old text.
    if (value_ >= 0 && value_ < static_cast<int>(options.size())) caption->text = options[static_cast<size_t>(value_)];
  }
}

int Slider::snapped(int v) const {
  const int lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  const int st = std::max(step, 1);
  // Counts steps from the lower bound, not from zero: for 0 to 100 in steps of 30, 50 becomes 2
  // steps, so 60.
  const long long steps = std::llround(static_cast<double>(std::clamp(v, lo, hi) - lo) / st);
  return std::clamp(static_cast<int>(lo + steps * st), lo, hi);
}

void Slider::setValue(int v) {
  v = snapped(v);
  if (v == value_) return;
  value_ = v;
  refresh();
  invokeAll(onValueChanged, value_);
}

void Slider::setValueWithoutEvent(int v) {
  value_ = snapped(v);
  refresh();
}

void Slider::refresh() {
  const float span = static_cast<float>(maxValue - minValue);
  // A reversed range still works, since both differences turn negative; an empty range shows as
  // full.
  if (fill) fill->setFillAmount(span != 0 ? static_cast<float>(value_ - minValue) / span : 1.0f);
  if (valueText) valueText->text = std::to_string(value_) + suffix;
}

void Slider::onPointerDown(const PointerEvent& e) { setFromScreen(e.position); }
void Slider::onDrag(const PointerEvent& e) { setFromScreen(e.position); }

void Slider::setFromScreen(Vec2 screen) {
  const auto* ui = engine().system<UiSystem>();
  const Rect r = ui ? ui->screenRect(object()) : Rect{};
  // Also covers a missing UiSystem or an object outside a canvas, and prevents dividing by zero.
  if (r.width <= 0) return;
  const float t = clamp01((screen.x - r.x) / r.width);
  setValue(minValue + static_cast<int>(std::lround(t * static_cast<float>(maxValue - minValue))));
}

void OnScreenButton::onPointerDown(const PointerEvent&) {
  held = true;
  engine().input().setButtonNow(buttonName, true);
}

void OnScreenButton::onPointerUp(const PointerEvent&) {
  held = false;
  engine().input().setButtonNow(buttonName, false);
}

void OnScreenButton::onDisable() {
  // A control disabled in mid-press must release its virtual button here; one that isn't held
  // leaves the button's state alone.
  if (held) engine().input().setButtonNow(buttonName, false);
  held = false;
}

void registerUiComponents(TypeRegistry& types) {
  types.add<Canvas>("Canvas");
  types.add<UiRect>("UiRect");
  types.add<Text>("Text");
  types.add<Image>("Image");
  types.add<RawImage>("RawImage");
  types.add<Button>("Button");
  types.add<Dropdown>("Dropdown");
  types.add<Slider>("Slider");
  types.add<FocusScope>("FocusScope");
  types.add<OnScreenButton>("OnScreenButton");
  types.add<ObjectSwitch>("ObjectSwitch");
}

}  // namespace engine
