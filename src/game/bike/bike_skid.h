#pragma once
// Lays skid-mark decals under the bike beside it: a full-size mark under the rear wheel while the
// rear tyre slides, a smaller one under the front wheel while it is braked hard. Every mark is a
// copy of `skidMarkDecal` that points back at the mark before it, so the marks form one trail.
//
// The template is an object marked as a template in the scene: the engine never creates it, so its
// own SkidMarksDestr never runs (it would remove the template after a few seconds), and every copy
// comes out active and fades and goes by itself.

#include "engine/core/engine.h"
#include "engine/physics/wheel_collider.h"
#include "game/bike/bike_controller.h"

namespace game {

class BikeSkid : public engine::Component {
 public:
  engine::Ref<BikeController> linkToBike;
  engine::TransformRef skidMarkDecal;
  engine::WheelHit hit;
  engine::Vec3 skidMarkPos;
  engine::Quat rotationToLastSkidmark;
  engine::Vec3 lastSkidMarkPos;
  engine::Vec3 relativePos;

  static void describe(engine::TypeBuilder<BikeSkid>& t) {
    t.field("linkToBike", &BikeSkid::linkToBike)
        .field("skidMarkDecal", &BikeSkid::skidMarkDecal)
        .property("hit", &BikeSkid::hit)
        .property("skidMarkPos", &BikeSkid::skidMarkPos)
        .property("rotationToLastSkidmark", &BikeSkid::rotationToLastSkidmark)
        .property("lastSkidMarkPos", &BikeSkid::lastSkidMarkPos)
        .property("relativePos", &BikeSkid::relativePos);
  }

  void onStart() override;
  void onPhysicsStep() override;

 private:
  // Copies the template at `skidMarkPos`, pointing back at the previous mark; the first contact
  // of all only records where it was.
  void placeMark();
};

}  // namespace game
