/*
 * Turns pointer events into stick vectors at most 1 long and into flags for named buttons. Nothing
 * here runs per frame, so the hub keeps the last values until the next event. Lifting the pointer
 * centres both knobs and clears the axes and the momentary flags.
 */
#include "game/bike/mobile_controls.h"

#include "engine/ui/ui_system.h"

namespace game {

namespace {
// The knob is the background's first child, so the order of the children matters.
engine::Image* knobOf(engine::Image& background) {
  const auto& kids = background.object().children();
  return kids.empty() ? nullptr : kids.front()->getComponent<engine::Image>();
}
}  // namespace

void mobileControls::onStart() {
  outsideControls = findControlHub(engine(), ctrlHub);
  joystickImg = knobOf(*bgImgJoyRight);
  joystickImgLeft = knobOf(*bgImgJoyLeft);
}

bool mobileControls::moveStick(engine::Image& background, engine::Image& knob, engine::Vec3& vec, engine::Vec2 screen) {
  auto* ui = engine().system<engine::UiSystem>();
  engine::Vec2 l;
  if (!ui || !ui->screenPointToLocal(background.object(), screen, l)) return false;
  const engine::Rect r = ui->canvasRect(background.object());
  const engine::Vec2 q{l.x / r.width, l.y / r.height};
  // The offsets fit a local origin at the bottom right corner: x runs from -1 to 0 and y from 0 to
  // 1 across the background. On a 200 by 200 one, the point (-50, 150) gives 0.5 and 0.5, and the
  // knob moves 50 each way.
  vec = {2 * q.x + 1, 0, 2 * q.y - 1};
  if (vec.magnitude() > 1) vec = vec.normalized();
  if (auto* knobRect = knob.object().getComponent<engine::UiRect>())
    knobRect->anchoredPosition = {vec.x * r.width * 0.5f, vec.z * r.height * 0.5f};
  return true;
}

void mobileControls::onDrag(const engine::PointerEvent& e) {
  const int halfWidth = engine().device().screenWidth() / 2;
  controlHub& hub = *outsideControls;
  // The side follows where the pointer is now, not where the drag began. The exact middle belongs
  // to neither stick.
  if (e.position.x > static_cast<float>(halfWidth) &&
      moveStick(*bgImgJoyRight, *joystickImg, inputVector, e.position)) {
    hub.Vertical = inputVector.z;
    hub.Horizontal = inputVector.x;
  }
  if (e.position.x < static_cast<float>(halfWidth) && e.position.y < 170 &&
      moveStick(*bgImgJoyLeft, *joystickImgLeft, inputVectorLeft, e.position)) {
    hub.VerticalMassShift = inputVectorLeft.z;
    hub.HorizontalMassShift = inputVectorLeft.x;
  }
}

void mobileControls::onPointerDown(const engine::PointerEvent& e) {
  const std::string name = e.currentObject ? e.currentObject->name() : "";
  controlHub& hub = *outsideControls;
  // A press on a stick counts as a drag, so it acts before the pointer moves. ESP toggles and
  // outlasts the release, unlike the other buttons.
  if (name == "Stick") onDrag(e);
  else if (name == "Button_X") hub.rearBrakeOn = true;
  else if (name == "Button_R") hub.restartBike = true;
  else if (name == "Button_Rf") hub.fullRestartBike = true;
  else if (name == "Button_E") hub.ESPMode = !hub.ESPMode;
  else if (name == "Button_rev") hub.reverse = true;
}

void mobileControls::onPointerUp(const engine::PointerEvent&) {
  inputVector = inputVectorLeft = {};
  for (engine::Image* knob : {joystickImg.get(), joystickImgLeft.get()})
    if (knob)
      if (auto* r = knob->object().getComponent<engine::UiRect>()) r->anchoredPosition = {};
  controlHub& hub = *outsideControls;
  hub.Vertical = hub.Horizontal = hub.VerticalMassShift = hub.HorizontalMassShift = 0;
  hub.rearBrakeOn = hub.restartBike = hub.fullRestartBike = hub.reverse = false;
}

}  // namespace game
