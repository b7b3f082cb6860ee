#pragma once
// The garage camera's turntable orbit: a drag turns the camera round its target in steps of
// 150 degrees per second each time the pointer has gone more than 10 pixels sideways; left
// alone it looks at the target and circles at 20 degrees per second. The zoom button eases the
// field of view toward 35 or 60 degrees. It works in the frame step.

#include "engine/core/engine.h"
#include "engine/render/camera.h"

namespace game {

class rotateCar : public engine::Component {
 public:
  float sensitivity = 0;
  engine::Ref<engine::Object> target;

  static void describe(engine::TypeBuilder<rotateCar>& t) {
    t.field("sensitivity", &rotateCar::sensitivity)
        .field("target", &rotateCar::target)
        .property("ZoomIn", &rotateCar::ZoomIn)
        .property("mouseReference", &rotateCar::mouseReference)
        .property("mouseOffset", &rotateCar::mouseOffset)
        .property("rotation", &rotateCar::rotation)
        .property("zin", &rotateCar::zin)
        .property("zout", &rotateCar::zout)
        .method("Zoomcamera", &rotateCar::Zoomcamera);
  }

  void onStart() override;
  void onFrame() override;
  // Zooms in (toward 35 degrees) from a view wider than 37 degrees, else out (toward 60).
  void Zoomcamera();

  engine::Ref<engine::Camera> ZoomIn;
  engine::Vec3 mouseReference;
  engine::Vec3 mouseOffset;
  engine::Vec3 rotation;  // the orbit axis; only its y part ever changes
  bool zin = false, zout = false;
};

}  // namespace game
