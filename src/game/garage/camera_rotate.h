#pragma once
// The garage camera's orbit: dragging the primary pointer turns the view round the target and
// tilts it, the scroll wheel (or a middle-button drag with left Alt and left Control held) moves
// it closer or farther, and after a moment without a press it starts to circle on its own,
// easing in. It works after each frame, so it has the last word on the camera's placement;
// every enable starts it again from the camera's placement at that moment. Its rates are
// amounts per frame (0.02 stands for a frame's time), not scaled by the frame's length.

#include "engine/core/engine.h"
#include "engine/core/field_codecs.h"

namespace game {

class CameraRotate : public engine::Component {
 public:
  engine::TransformRef targetObject;
  engine::Vec3 targetOffset;
  float averageDistance = 5;
  float maxDistance = 20;
  float minDistance = 0.6f;
  float xSpeed = 200;
  float ySpeed = 200;
  int yMinLimit = -80;
  int yMaxLimit = 80;
  int zoomSpeed = 40;
  float zoomDampening = 5;
  float rotateOnOff = 1;  // idle time before the circling starts; 0 or less: never

  static void describe(engine::TypeBuilder<CameraRotate>& t) {
    t.field("targetObject", &CameraRotate::targetObject)
        .field("targetOffset", &CameraRotate::targetOffset)
        .field("averageDistance", &CameraRotate::averageDistance)
        .field("maxDistance", &CameraRotate::maxDistance)
        .field("minDistance", &CameraRotate::minDistance)
        .field("xSpeed", &CameraRotate::xSpeed)
        .field("ySpeed", &CameraRotate::ySpeed)
        .field("yMinLimit", &CameraRotate::yMinLimit)
        .field("yMaxLimit", &CameraRotate::yMaxLimit)
        .field("zoomSpeed", &CameraRotate::zoomSpeed)
        .field("zoomDampening", &CameraRotate::zoomDampening)
        .field("rotateOnOff", &CameraRotate::rotateOnOff)
        .property("xDeg", &CameraRotate::xDeg)
        .property("yDeg", &CameraRotate::yDeg)
        .property("currentDistance", &CameraRotate::currentDistance)
        .property("desiredDistance", &CameraRotate::desiredDistance)
        .property("currentRotation", &CameraRotate::currentRotation)
        .property("desiredRotation", &CameraRotate::desiredRotation)
        .property("rotation", &CameraRotate::rotation)
        .property("position", &CameraRotate::position)
        .property("idleTimer", &CameraRotate::idleTimer)
        .property("idleSmooth", &CameraRotate::idleSmooth)
        .method("Init", &CameraRotate::Init);
  }

  void onStart() override { Init(); }
  void onEnable() override { Init(); }
  void afterFrame() override;
  // Takes the camera's placement as the starting point; makes a "Cam Target" in front of the
  // camera when there is no target. Moves nothing.
  void Init();

  float xDeg = 0;
  float yDeg = 0;
  float currentDistance = 0;
  float desiredDistance = 0;
  engine::Quat currentRotation;
  engine::Quat desiredRotation;
  engine::Quat rotation;
  engine::Vec3 position;
  float idleTimer = 0;
  float idleSmooth = 0;

 private:
  void place();
};

}  // namespace game
