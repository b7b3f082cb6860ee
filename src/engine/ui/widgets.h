#pragma once
// On-screen UI components: canvases designed at 800 x 480 that scale to the screen, rectangles
// with anchors, texts, images with a fill amount, raw images, buttons, drop-down lists, sliders,
// on-screen controls that hold a virtual button, and the scopes in which the keyboard and a game
// controller move a focus over the buttons.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/texture_library.h"
#include "engine/ui/event_binding.h"

namespace engine {

// The root of a piece of on-screen UI. Its children are laid out in canvas units: the canvas
// is 800 x 480 units scaled to the screen (matching width and height half and half).
class Canvas : public Component {
 public:
  static constexpr float kReferenceWidth = 800;
  static constexpr float kReferenceHeight = 480;
  int sortOrder = 0;  // higher draws on top and is hit first
  static void describe(TypeBuilder<Canvas>& t) { t.field("sortOrder", &Canvas::sortOrder); }
  // Pixels per canvas unit for a screen of w x h pixels.
  static float scaleFor(float w, float h);
};

// Where a UI element sits within its parent: anchors (fractions of the parent), a pivot, and a
// position and size (in canvas units) relative to the anchors, as in common UI layouts.
class UiRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 100};
  static void describe(TypeBuilder<UiRect>& t) {
    t.field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot)
        .field("anchoredPosition", &UiRect::anchoredPosition)
        .field("sizeDelta", &UiRect::sizeDelta);
  }
  // The rectangle inside a parent rectangle (canvas units, origin bottom left).
  Rect rectIn(const Rect& parent) const;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Component {
 public:
  std::string text;
  int fontSize = 14;
  Color color = Color::black();
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  bool wrap = true;
  bool raycastTarget = false;
  static void describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("bold", &Text::bold)
        .field("wrap", &Text::wrap)
        .field("raycastTarget", &Text::raycastTarget);
  }
};

enum class FillMethod { None, Horizontal, Vertical };

class Image : public Component {
 public:
  Color color = Color::white();
  std::shared_ptr<Texture> texture;
  FillMethod fillMethod = FillMethod::None;
  int fillOrigin = 0;  // 0: left / bottom, 1: right / top
  bool raycastTarget = true;
  float cornerRadius = 0;  // rounded corners in canvas units, for panels and buttons
  static void describe(TypeBuilder<Image>& t) {
    t.field("color", &Image::color)
        .field("texture", &Image::texture)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillAmount", &Image::fillAmount_)
        .field("raycastTarget", &Image::raycastTarget)
        .field("cornerRadius", &Image::cornerRadius);
  }
  // The fill amount is held within 0 … 1 whatever is written.
  float fillAmount() const;
  void setFillAmount(float f);

 private:
  float fillAmount_ = 1;
};

// Shows a texture (any, e.g. a downloaded banner) with a tint.
class RawImage : public Component {
 public:
  std::shared_ptr<Texture> texture;
  Color color = Color::white();
  bool raycastTarget = true;
  static void describe(TypeBuilder<RawImage>& t) {
    t.field("texture", &RawImage::texture)
        .field("color", &RawImage::color)
        .field("raycastTarget", &RawImage::raycastTarget);
  }
};

class Button : public Component {
 public:
  bool interactable = true;
  EventBindings onClick;
  Color normalColor = Color::white();
  Color highlightedColor{0.92f, 0.92f, 0.92f, 1};
  Color pressedColor{0.75f, 0.75f, 0.75f, 1};
  Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
  static void describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("normalColor", &Button::normalColor)
        .field("highlightedColor", &Button::highlightedColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor);
  }
  // A click: calls every bound handler (only while interactable and active).
  void click();
  // The tint the button's image shows in its current state.
  Color tint() const;
  bool hovered = false;
  bool pressed = false;
};

// A drop-down list. Its caption is the Text on its first child; choosing an option sets the
// value and calls the value-changed handlers with it.
class Dropdown : public Component {
 public:
  std::vector<std::string> options;
  EventBindings onValueChanged;
  static void describe(TypeBuilder<Dropdown>& t) {
    t.field("options", &Dropdown::options)
        .field("value", &Dropdown::value_)
        .field("visibleRows", &Dropdown::visibleRows)
        .field("onValueChanged", &Dropdown::onValueChanged);
  }
  int value() const { return value_; }
  // Sets the value (held within the options) and, when it changed, fires the event.
  void setValue(int v);
  // The same without the event, for showing a value that is already in force.
  void setValueWithoutEvent(int v);
  void addOptions(const std::vector<std::string>& more);
  Text* captionText() const;
  void refreshCaption();
  void onStart() override { refreshCaption(); }
  // Opens or closes the option list; an opened list scrolls to show the current value.
  void setExpanded(bool open);
  // Scrolls the open list by whole rows (negative: towards the first option).
  void scrollRows(int rows);
  int visibleRows = 8;    // rows the open list shows at once; the rest scroll
  bool expanded = false;  // the option list is open
  int firstVisible = 0;   // the first option row the open list shows

 private:
  int value_ = 0;
};

// A whole number picked along a bar, from `minValue` to `maxValue` in steps of `step`: a press or
// a drag sets it from where the pointer is across the object's rectangle, keys step it. A change
// fires the value-changed handlers with the value. The fill image (optional) fills to show it,
// the value text (optional) reads it with `suffix` after it.
class Slider : public Component {
 public:
  int minValue = 0;
  int maxValue = 100;
  int step = 1;
  EventBindings onValueChanged;
  Ref<Image> fill;
  Ref<Text> valueText;
  std::string suffix;
  static void describe(TypeBuilder<Slider>& t) {
    t.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("step", &Slider::step)
        .field("value", &Slider::value_)
        .field("onValueChanged", &Slider::onValueChanged)
        .field("fill", &Slider::fill)
        .field("valueText", &Slider::valueText)
        .field("suffix", &Slider::suffix);
  }
  int value() const { return value_; }
  // Held within the range and on a step; fires the event when the value changed.
  void setValue(int v);
  void setValueWithoutEvent(int v);
  // Moves by whole steps (negative: down).
  void stepBy(int steps) { setValue(value_ + steps * std::max(step, 1)); }
  // The value the range and the steps allow nearest to `v`.
  int snapped(int v) const;
  void onStart() override { refresh(); }
  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;

 private:
  void setFromScreen(Vec2 screen);
  void refresh();
  int value_ = 0;
};

// The keyboard (arrows, Enter) and a game controller (d-pad, A) move a focus over the buttons,
// drop-downs and sliders below this object, press the focused one, and change a focused value
// with left and right. Only the scope drawn last among the active ones acts, and none while a
// layer above covers it; keys it uses reach nothing else. `navigate` off lends the keys to its
// owner for a while (waiting for a key to bind).
class FocusScope : public Component {
 public:
  bool navigate = true;
  static void describe(TypeBuilder<FocusScope>& t) { t.field("navigate", &FocusScope::navigate); }
};

// An on-screen control that holds a named virtual button while the pointer presses it.
class OnScreenButton : public Component {
 public:
  std::string buttonName;
  static void describe(TypeBuilder<OnScreenButton>& t) { t.field("buttonName", &OnScreenButton::buttonName); }
  void onPointerDown(const PointerEvent&) override;
  void onPointerUp(const PointerEvent&) override;
  void onDisable() override;
  bool held = false;
};

// Lets a scene's buttons switch an object on or off (bound to its SetActive handler).
class ObjectSwitch : public Component {
 public:
  static void describe(TypeBuilder<ObjectSwitch>& t) {
    t.method("SetActive", &ObjectSwitch::SetActive).method("Toggle", &ObjectSwitch::Toggle);
  }
  void SetActive(bool on) { object().setActive(on); }
  void Toggle() { object().setActive(!object().activeSelf()); }
};

void registerUiComponents(TypeRegistry& types);

}  // namespace engine
