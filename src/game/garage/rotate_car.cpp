/*
 * Turns the pointer's state into camera movement round the target, then eases the field of view.
 * Dragging and idle circling share the axis in rotation, so the direction of the last drag carries
 * on after release. Zoomcamera only sets the flags that onFrame acts on.
 */
#include "game/garage/rotate_car.h"

#include "engine/core/mathf.h"

namespace game {

namespace {

engine::Vec3 onScreen(engine::Vec2 p) { return {p.x, p.y, 0}; }

}  // namespace

void rotateCar::onStart() {
  rotation = {0, 1, 0};
  ZoomIn = object().getComponent<engine::Camera>();
}

void rotateCar::onFrame() {
  const engine::Input& in = engine().input();
  const float dt = engine().time().frameTime();
  if (in.primaryDown()) mouseReference = onScreen(in.primaryPosition());
  if (in.primaryHeld()) {
    mouseOffset = onScreen(in.primaryPosition()) - mouseReference;
    if (mouseOffset.x > 10 || mouseOffset.x < -10) {
      rotation.y = (mouseOffset.x + mouseOffset.y) * sensitivity;
      transform().rotateAround(target->transform().position(), rotation, 150 * dt);
      mouseReference = onScreen(in.primaryPosition());
    }
  } else {
    transform().lookAt(target->transform().position());
    transform().rotateAround(target->transform().position(), rotation, 20 * dt);
  }
  // Capped at 1, so a long frame lands on the goal instead of overshooting it.
  const float t = engine::clamp01(dt);
  if (zin) ZoomIn->fieldOfView += (35 - ZoomIn->fieldOfView) * t;
  else if (zout) ZoomIn->fieldOfView += (60 - ZoomIn->fieldOfView) * t;
}

void rotateCar::Zoomcamera() {
  const float fov = ZoomIn->fieldOfView;
  // The ease nears 35 gradually, so a view at 36 already counts as zoomed in and the next press
  // zooms out.
  zin = fov > 37;
  zout = fov <= 37;
}

}  // namespace game
