/*
 * Keeps a wanted angle and distance apart from the current ones and closes part of the gap after
 * each frame, which gives the smooth motion. Init sets both sets of values from the camera,
 * afterFrame changes the wanted ones from input or idling, and place turns the result into a
 * position.
 */
#include "game/garage/camera_rotate.h"

#include <cmath>

#include "engine/core/mathf.h"

namespace game {

void CameraRotate::Init() {
  engine::Transform& cam = transform();
  // The made target is kept in targetObject, so a later Init reuses it instead of making another.
  if (!targetObject) {
    engine::Object* made = engine().createObject("Cam Target");
    made->transform().setPosition(cam.position() + cam.forward() * averageDistance);
    targetObject = made;
  }
  // Any zoom is forgotten here: each enable returns to averageDistance.
  currentDistance = desiredDistance = averageDistance;
  position = cam.position();
  rotation = currentRotation = desiredRotation = cam.rotation();
  xDeg = engine::angleBetween(engine::Vec3::right(), cam.right());
  yDeg = engine::angleBetween(engine::Vec3::up(), cam.up());
  position = targetObject->position() - (rotation * engine::Vec3::forward() * currentDistance + targetOffset);
}

void CameraRotate::afterFrame() {
  const engine::Input& in = engine().input();
  engine::Transform& cam = transform();
  if (in.pointerHeld(2) && in.key("left alt") && in.key("left ctrl")) {
    // The step grows with the distance: at 5 with zoomSpeed 40, an axis value of 1 gives 0.02 * 40
    // * 0.125 * 5 = 0.5 closer.
    desiredDistance +=
        in.axis("Mouse Y") * -0.02f * static_cast<float>(zoomSpeed) * 0.125f * std::fabs(desiredDistance);
  } else if (in.primaryHeld()) {
    if (!in.primaryDown()) {
      // A finger drag turns the view as the mouse does.
      const engine::Vec2 move = in.primaryDelta() * engine::Input::kPointerAxisScale;
      xDeg += move.x * xSpeed * 0.02f;
      yDeg = engine::ClampAngle(yDeg - move.y * ySpeed * 0.02f, static_cast<float>(yMinLimit),
                                static_cast<float>(yMaxLimit));
    }
    desiredRotation = engine::Quat::euler(yDeg, xDeg, 0);
    currentRotation = cam.rotation();
    rotation = engine::nlerp(currentRotation, desiredRotation, 0.02f * zoomDampening);
    cam.setRotation(rotation);
    idleTimer = 0;
    idleSmooth = 0;
  } else {
    idleTimer += 0.02f;
    if (idleTimer > rotateOnOff && rotateOnOff > 0) {
      // Starts at 0.0001 and grows faster as it rises, reaching 1 after roughly 790 frames; the
      // default turn is then 0.2 degrees a frame.
      idleSmooth = engine::clamp01(idleSmooth + (idleSmooth + 0.02f) * 0.005f);
      xDeg += xSpeed * 0.001f * idleSmooth;
    }
    yDeg = engine::ClampAngle(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    desiredRotation = engine::Quat::euler(yDeg, xDeg, 0);
    currentRotation = cam.rotation();
    rotation = engine::nlerp(currentRotation, desiredRotation, 0.04f * zoomDampening);
    cam.setRotation(rotation);
  }
  desiredDistance -= in.axis("Mouse ScrollWheel") * 0.02f * static_cast<float>(zoomSpeed) * std::fabs(desiredDistance);
  // Held as the tilt is: limits set the wrong way round give the nearer one.
  if (desiredDistance < minDistance) desiredDistance = minDistance;
  else if (desiredDistance > maxDistance) desiredDistance = maxDistance;
  // With zoomDampening 5 a tenth of the gap closes per frame: from 5 towards 10 gives 5.5, then
  // 5.95.
  currentDistance += (desiredDistance - currentDistance) * engine::clamp01(0.02f * zoomDampening);
  place();
}

void CameraRotate::place() {
  if (!targetObject) return;
  position = targetObject->position() - (rotation * engine::Vec3::forward() * currentDistance + targetOffset);
  transform().setPosition(position);
}

}  // namespace game
