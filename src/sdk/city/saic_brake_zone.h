#pragma once
// Braking zones for the traffic cars: a trigger box (the zone object's box collider) in which a
// car keeps to `targetSpeed`, and the list of zones, which the debug view draws as translucent
// red boxes.

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"

namespace sdk::city {

class SAICBrakeZone : public engine::Component {
 public:
  // km/h: the brake zones sit at junctions and bends, where a car turns at town speeds.
  float targetSpeed = 50;

  static void describe(engine::TypeBuilder<SAICBrakeZone>& t) { t.field("targetSpeed", &SAICBrakeZone::targetSpeed); }
};

class SAICBrakeZonesContainer : public engine::Component {
 public:
  std::vector<engine::TransformRef> brakeZones;

  static void describe(engine::TypeBuilder<SAICBrakeZonesContainer>& t) {
    t.field("brakeZones", &SAICBrakeZonesContainer::brakeZones);
  }
  // While the debug view is on: each zone's box collider as a translucent red box.
  void afterFrame() override;
};

}  // namespace sdk::city
