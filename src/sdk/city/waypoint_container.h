#pragma once
// The city package's road paths. A waypoint container is the path of one lane between two
// junctions: its waypoints are the container object's children, in order, each a position and a
// rotation facing along the lane. `next` lists the containers that leave the junction at its end,
// among which a car takes its turn, and `junction` the centre of that junction, which one car (or
// cars coming in the same way, or going straight across each other) crosses at a time.

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/physics/rigid_body.h"

namespace sdk::city {

class WaypointContainer : public engine::Component {
 public:
  std::vector<engine::Ref<WaypointContainer>> next;
  engine::OptionalVec3 junction;  // unset: half way from the path's end to the next path's start

  static void describe(engine::TypeBuilder<WaypointContainer>& t) {
    t.field("next", &WaypointContainer::next);
    t.field("junction", &WaypointContainer::junction);
    t.property("waypointCount", &WaypointContainer::waypointCount);
  }

  int waypointCount() const { return transform().childCount(); }
  // The waypoint's transform; throws std::out_of_range past the last one.
  engine::Transform& waypoint(int index) const;
  engine::Vec3 waypointPosition(int index) const { return waypoint(index).position(); }
  engine::Quat waypointRotation(int index) const { return waypoint(index).rotation(); }
};

}  // namespace sdk::city
