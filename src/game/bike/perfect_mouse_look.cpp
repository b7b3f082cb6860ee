/*
 * Adds up smoothed pointer movement as yaw and pitch and applies both over a base rotation, which
 * is taken again from the transform whenever the pointer rests.
 */
#include "game/bike/perfect_mouse_look.h"

#include <algorithm>

#include "engine/core/mathf.h"

namespace game {

void PerfectMouseLook::onStart() {
  const engine::Vec3 e = transform().localEulerAngles();
  targetDirection = {e.x, e.y};
}

void PerfectMouseLook::onPhysicsStep() {
  engine::Transform& t = transform();
  const engine::Quat base = engine::Quat::euler(targetDirection.x, targetDirection.y, 0);
  engine::Input& in = engine().input();
  const engine::Vec2 delta{in.axis("Mouse X") * sensitivity.x * smoothing.x,
                           in.axis("Mouse Y") * sensitivity.y * smoothing.y};
  // With sensitivity 2 and smoothing 3, an axis value of 1 makes a delta of 6, of which the first
  // step adds a third, 2. The clamp keeps smoothing below 1 from overshooting.
  const float tx = engine::clamp01(1.0f / smoothing.x), ty = engine::clamp01(1.0f / smoothing.y);
  _smoothMouse.x += (delta.x - _smoothMouse.x) * tx;
  _smoothMouse.y += (delta.y - _smoothMouse.y) * ty;
  _mouseAbsolute += _smoothMouse;
  if (_smoothMouse.sqrMagnitude() < 1e-10f) {
    // At rest the turn so far becomes the new base, so the next movement starts from here.
    const engine::Vec3 e = t.localEulerAngles();
    targetDirection = {e.x, e.y};
    _mouseAbsolute = {};
    movement = false;
    return;
  }
  movement = true;
  const engine::Vec2 half = clampInDegrees * 0.5f;
  if (clampInDegrees.x < 360) _mouseAbsolute.x = std::clamp(_mouseAbsolute.x, -half.x, half.x);
  if (clampInDegrees.y < 360) _mouseAbsolute.y = std::clamp(_mouseAbsolute.y, -half.y, half.y);
  // Pitch goes first, about the base's right axis; the yaw then needs the pitched transform to
  // express world up in its axes.
  t.setLocalRotation(engine::Quat::angleAxis(-_mouseAbsolute.y, base * engine::Vec3::right()) * base);
  t.setLocalRotation(t.localRotation() *
                     engine::Quat::angleAxis(_mouseAbsolute.x, t.inverseTransformDirection(engine::Vec3::up())));
}

}  // namespace game
